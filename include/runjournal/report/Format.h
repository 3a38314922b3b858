// Formatted messages with fmt, whose arguments become fields.
//
//     #include "report/Format.h"
//     report.Warning(LogItem::PIECE, "gap of {:.2f} mm at point {}", gap, point);
//     report.Info(LogItem::FILE, "{} points read", fmt::arg("points", count));
//
// The message's text is the formatted one ("gap of 0.45 mm at point 17");
// each argument is also a field of the message, named arg0, arg1, ... by its
// position or by the name fmt::arg gives it, and the format string is the
// field "rj.format", so that "gap of 0.45 mm" and "gap of 0.52 mm" are one
// warning with different values to rj diff, the archive and the viewer.
// Integers, floating-point numbers, bools and texts keep their kind; any
// other formattable argument becomes the text fmt makes of it. A format
// string that does not fit its arguments logs the format string itself, with
// the field "rj.format_error" saying why: a logging call never throws for it.
//
// A format string is checked and parsed when the message is logged; one
// written as FMT_COMPILE("gap of {:.2f} mm at point {}") is checked and
// parsed when the host is compiled, which makes the call faster.
//
// The text is made when it is first read (GetDescr, the text form, an
// export, ...), not in the call, when the values the fields keep give it
// back byte for byte: every argument an integer that an INTEGER holds, a
// double, a bool or a text; the format string's width and precision not
// taken from an argument and no locale ('L') or pointer ('p') presentation;
// and the report without a journal (a journal records each text as it is
// logged). Such a message also keeps its fields packed: 16 bytes naming its
// format and its arguments' keys, which the report names once, and 8 bytes
// a value. Any other message is formatted in the call, as is the first of
// each format and argument kinds, which shows whether the format fits them.
// Either way every reader sees the same text and the same fields.
//
// This header needs fmt (Debian's libfmt-dev); a host that does not include
// it needs no fmt.
#pragma once

#include "report/RunJournal.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace runjournal::detail {

template <typename T> struct IsNamedArg : std::false_type {};
template <typename Char, typename T>
struct IsNamedArg<fmt::detail::named_arg<Char, T>> : std::true_type {};

template <typename T> struct ArgumentValue { using Type = T; };
template <typename Char, typename T> struct ArgumentValue<fmt::detail::named_arg<Char, T>> {
    using Type = T;
};

// How fmt takes an argument of type T, when its text comes back from the
// field's value alone; NONE otherwise.
template <typename T> constexpr DeferType DeferTypeOf() {
    using Plain = std::remove_cv_t<std::remove_reference_t<T>>;
    using Decayed = std::decay_t<T>;
    constexpr fmt::detail::type mapped =
        fmt::detail::mapped_type_constant<Plain, fmt::format_context>::value;
    if constexpr (std::is_same_v<Plain, bool>) {
        return mapped == fmt::detail::type::bool_type ? DeferType::BOOL : DeferType::NONE;
    } else if constexpr (std::is_integral_v<Plain> && !std::is_same_v<Plain, char> &&
                         !std::is_same_v<Plain, wchar_t> && !std::is_same_v<Plain, char16_t> &&
                         !std::is_same_v<Plain, char32_t>) {
        switch (mapped) {
        case fmt::detail::type::int_type:
            return DeferType::INT;
        case fmt::detail::type::uint_type:
            return DeferType::UINT;
        case fmt::detail::type::long_long_type:
            return DeferType::LONG_LONG;
        case fmt::detail::type::ulong_long_type:
            return DeferType::ULONG_LONG;
        default:
            return DeferType::NONE;
        }
    } else if constexpr (std::is_same_v<Plain, double>) {
        return mapped == fmt::detail::type::double_type ? DeferType::DOUBLE : DeferType::NONE;
    } else if constexpr (std::is_same_v<Decayed, const char*> || std::is_same_v<Decayed, char*>) {
        return mapped == fmt::detail::type::cstring_type ? DeferType::CSTRING : DeferType::NONE;
    } else if constexpr (std::is_same_v<Plain, std::string> ||
                         std::is_same_v<Plain, std::string_view>) {
        return mapped == fmt::detail::type::string_type ? DeferType::STRING : DeferType::NONE;
    } else {
        return DeferType::NONE;
    }
}

// Sets the field's value to `value`: numbers and bools as FieldValue keeps
// them, a text as a view of it (a null char pointer as an empty one: fmt
// then finds the format unfit), anything else as the text fmt makes of it,
// kept in `made`.
template <typename T> void PutFieldValue(FieldArg& field, const T& value, std::string& made) {
    using Plain = std::decay_t<T>;
    field.deferType = DeferTypeOf<T>();
    if constexpr (std::is_arithmetic_v<Plain>) {
        const FieldValue kept(value);
        field.kind = kept.GetKind();
        if (field.kind == FieldValue::Kind::INTEGER)
            field.integer = kept.GetInteger();
        else if (field.kind == FieldValue::Kind::REAL)
            field.real = kept.GetReal();
        else
            field.boolean = kept.GetBoolean();
        if (field.deferType == DeferType::ULONG_LONG && field.kind != FieldValue::Kind::INTEGER)
            field.deferType = DeferType::NONE; // beyond INT64_MAX: kept as a REAL
    } else {
        field.kind = FieldValue::Kind::TEXT;
        if constexpr (std::is_pointer_v<T> && std::is_convertible_v<T, const char*>) {
            field.text = value != nullptr ? std::string_view(value) : std::string_view();
            if (value == nullptr)
                field.deferType = DeferType::NONE; // fmt refuses it
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            field.text = std::string_view(value);
        } else {
            made = fmt::format("{}", value);
            field.text = made;
        }
    }
}

// The field of the argument at `position`: arg<position>, or the name
// fmt::arg gave it.
template <typename T>
void PutArgumentField(FieldArg& field, std::size_t position, const T& argument, std::string& made) {
    if constexpr (IsNamedArg<T>::value) {
        field.key = std::string_view(argument.name);
        field.keyId = FieldArg::kByName;
        PutFieldValue(field, argument.value, made);
    } else {
        field.keyId = static_cast<std::uint32_t>(position);
        PutFieldValue(field, argument, made);
    }
}

struct FormattedMessage {
    // The message added with its text unmade, or null when it is to be
    // formatted now. Every argument's kind is one of DeferType's.
    template <typename... Args>
    static LogItem* AddDeferred(RunJournal& report, LogItem::Status status, LogItem::Type type,
                                fmt::string_view pattern, const Args&... args) {
        constexpr std::size_t kArgs = sizeof...(Args);
        FieldArg fields[kArgs]; // each set whole below
        std::size_t count = 0;
        bool deferrable = true;
        std::string unused; // no argument is of a kind of its own
        ((fields[count].key = std::string_view(), fields[count].text = std::string_view(),
          PutArgumentField(fields[count], count, args, unused),
          deferrable = deferrable && fields[count].deferType != DeferType::NONE, ++count),
         ...);
        if (!deferrable)
            return nullptr;
        return report.PlaceDeferredMessage(status, type,
                                           std::string_view(pattern.data(), pattern.size()), fields,
                                           kArgs, FMT_VERSION);
    }

    // Formats with `write(text)` and adds the message with a field for every
    // argument and the format string, and the error's text if `write` finds
    // the format unfit for the arguments (then the text is the format string).
    // A message whose text may be made later goes to the report with its
    // values first; the report adds it unless it is to be formatted now.
    template <typename Write, typename... Args>
    static LogItem& Add(RunJournal& report, LogItem::Status status, LogItem::Type type,
                        fmt::string_view pattern, Write&& write, const Args&... args) {
        constexpr std::size_t kArgs = sizeof...(Args);
        constexpr bool kDeferrable =
            kArgs != 0 &&
            ((DeferTypeOf<typename ArgumentValue<Args>::Type>() != DeferType::NONE) && ...);
        if constexpr (kDeferrable) {
            if (LogItem* message = AddDeferred(report, status, type, pattern, args...))
                return *message;
        }
        FieldArg fields[kArgs + 2] = {};
        std::string made[kArgs + 1]; // texts of arguments of kinds of their own
        std::size_t count = 0;
        ((PutArgumentField(fields[count], count, args, made[count]), ++count), ...);
        fields[count].keyId = FieldArg::kFormatKey;
        fields[count].kind = FieldValue::Kind::TEXT;
        fields[count++].text = std::string_view(pattern.data(), pattern.size());
        fmt::memory_buffer text;
        std::string error;
        try {
            write(text);
        } catch (const fmt::format_error& unfit) {
            error = unfit.what();
            text.clear();
            text.append(pattern.data(), pattern.data() + pattern.size());
            fields[count].keyId = FieldArg::kFormatErrorKey;
            fields[count].kind = FieldValue::Kind::TEXT;
            fields[count++].text = error;
        }
        return report.PlaceFormattedMessage(std::string_view(text.data(), text.size()), status,
                                            type, fields, count);
    }
};

// A format string checked and parsed as the message is logged.
template <typename Format>
struct MessageFormatter<Format,
                        std::enable_if_t<std::is_convertible_v<const Format&, fmt::string_view>>> {
    template <typename... Args>
    static LogItem& Add(RunJournal& report, LogItem::Status status, LogItem::Type type,
                        const Format& format, const Args&... args) {
        const fmt::string_view pattern(format);
        return FormattedMessage::Add(
            report, status, type, pattern,
            [&](fmt::memory_buffer& text) {
                fmt::vformat_to(fmt::appender(text), pattern, fmt::make_format_args(args...));
            },
            args...);
    }
};

// A format string compiled with FMT_COMPILE: checked and parsed when the
// host is compiled, the faster form.
template <typename Format>
struct MessageFormatter<Format, std::enable_if_t<fmt::detail::is_compiled_string<Format>::value>> {
    template <typename... Args>
    static LogItem& Add(RunJournal& report, LogItem::Status status, LogItem::Type type,
                        const Format& format, const Args&... args) {
        return FormattedMessage::Add(
            report, status, type, fmt::string_view(format),
            [&](fmt::memory_buffer& text) { fmt::format_to(fmt::appender(text), format, args...); },
            args...);
    }
};

} // namespace runjournal::detail
