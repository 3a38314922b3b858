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
// This header needs fmt (Debian's libfmt-dev); a host that does not include
// it needs no fmt. The format string is checked when the message is logged.
#pragma once

#include "report/RunJournal.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace runjournal::detail {

template <typename T> struct IsNamedArg : std::false_type {};
template <typename Char, typename T>
struct IsNamedArg<fmt::detail::named_arg<Char, T>> : std::true_type {};

template <typename T> FieldValue FieldOf(const T& value) {
    using Plain = std::decay_t<T>;
    if constexpr (std::is_same_v<Plain, bool> || std::is_arithmetic_v<Plain>)
        return FieldValue(value);
    else if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return FieldValue(std::string_view(value));
    else
        return FieldValue(fmt::format("{}", value));
}

template <typename T>
void AddArgumentField(Fields& fields, std::size_t position, const T& argument) {
    if constexpr (IsNamedArg<T>::value)
        fields.push_back(Field{std::string(argument.name), FieldOf(argument.value)});
    else
        fields.push_back(Field{"arg" + std::to_string(position), FieldOf(argument)});
}

template <typename Format>
struct MessageFormatter<Format,
                        std::enable_if_t<std::is_convertible_v<const Format&, fmt::string_view>>> {
    template <typename... Args>
    static LogItem& Add(RunJournal& report, LogItem::Status status, LogItem::Type type,
                        const Format& format, const Args&... args) {
        const fmt::string_view pattern(format);
        Fields fields;
        fields.reserve(sizeof...(Args) + 1);
        std::size_t position = 0;
        (AddArgumentField(fields, position++, args), ...);
        fields.push_back(Field{std::string(kFormatFieldKey), FieldValue(std::string_view(
                                                                 pattern.data(), pattern.size()))});
        std::string text;
        try {
            text = fmt::vformat(pattern, fmt::make_format_args(args...));
        } catch (const fmt::format_error& error) {
            text.assign(pattern.data(), pattern.size());
            fields.push_back(Field{"rj.format_error", FieldValue(error.what())});
        }
        // The text and the fields move into the report: no copy of either.
        return report.PlaceMessageWithFields(std::move(text), status, type, std::move(fields));
    }
};

} // namespace runjournal::detail
