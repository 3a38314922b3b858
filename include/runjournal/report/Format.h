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

// Sets the field's value to `value`: numbers and bools as FieldValue keeps
// them, a text as a view of it (a null char pointer as an empty one: fmt
// then finds the format unfit), anything else as the text fmt makes of it,
// kept in `made`.
template <typename T> void PutFieldValue(FieldArg& field, const T& value, std::string& made) {
    using Plain = std::decay_t<T>;
    if constexpr (std::is_arithmetic_v<Plain>) {
        const FieldValue kept(value);
        field.kind = kept.GetKind();
        if (field.kind == FieldValue::Kind::INTEGER)
            field.integer = kept.GetInteger();
        else if (field.kind == FieldValue::Kind::REAL)
            field.real = kept.GetReal();
        else
            field.boolean = kept.GetBoolean();
    } else {
        field.kind = FieldValue::Kind::TEXT;
        if constexpr (std::is_pointer_v<T> && std::is_convertible_v<T, const char*>) {
            field.text = value != nullptr ? std::string_view(value) : std::string_view();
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
    // Formats with `write(text)` and adds the message with a field for every
    // argument and the format string, and the error's text if `write` finds
    // the format unfit for the arguments (then the text is the format string).
    template <typename Write, typename... Args>
    static LogItem& Add(RunJournal& report, LogItem::Status status, LogItem::Type type,
                        fmt::string_view pattern, Write&& write, const Args&... args) {
        constexpr std::size_t kArgs = sizeof...(Args);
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
