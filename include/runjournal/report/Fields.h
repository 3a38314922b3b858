// Fields: named values on an item or a message, beside its description.
//
// A message's text says what happened; its fields carry the numbers in it
// (a gap of 0.45 mm, 3,184 points) so that tools can filter, sum and compare
// them across runs. A value is a 64-bit integer, a double, a bool or a text
// (UTF-8). Fields live in the report beside the items: an item's layout, the
// text form and the records for managed callers do not show them; the
// journal, the exchange formats, the diff and the viewer do.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace runjournal {

class RJ_API FieldValue {
public:
    enum class Kind : std::uint8_t { INTEGER = 0, REAL = 1, BOOLEAN = 2, TEXT = 3 };

    FieldValue() : m_Value(std::int64_t{0}) {}
    // Any integer but bool is an INTEGER; an unsigned value beyond INT64_MAX
    // becomes the nearest REAL.
    template <typename T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FieldValue(T value) : m_Value(FromInteger(value)) {}
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    FieldValue(T value) : m_Value(static_cast<double>(value)) {}
    template <typename T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
    FieldValue(T value) : m_Value(value) {}
    FieldValue(std::string text) : m_Value(std::move(text)) {}
    FieldValue(std::string_view text) : m_Value(std::string(text)) {}
    FieldValue(const char* text) : m_Value(std::string(text == nullptr ? "" : text)) {}

    Kind GetKind() const { return static_cast<Kind>(m_Value.index()); }
    // Each reads its own kind; reading another kind throws std::bad_variant_access.
    std::int64_t GetInteger() const { return std::get<std::int64_t>(m_Value); }
    double GetReal() const { return std::get<double>(m_Value); }
    bool GetBoolean() const { return std::get<bool>(m_Value); }
    const std::string& GetText() const { return std::get<std::string>(m_Value); }
    // INTEGER and REAL as a double; false for the other kinds.
    bool GetNumber(double& out) const;

    // The value as the exchange formats and rj print it: 42, 0.45, true,
    // and a text as it is.
    std::string ToString() const;

    friend bool operator==(const FieldValue& a, const FieldValue& b) {
        return a.m_Value == b.m_Value;
    }
    friend bool operator!=(const FieldValue& a, const FieldValue& b) { return !(a == b); }

    // "integer", "real", "boolean", "text".
    static const char* GetKindName(Kind kind);

private:
    using Storage = std::variant<std::int64_t, double, bool, std::string>;
    template <typename T> static Storage FromInteger(T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (value > static_cast<T>(INT64_MAX))
                return static_cast<double>(value);
        }
        return static_cast<std::int64_t>(value);
    }

    Storage m_Value;
};

struct Field {
    std::string key;
    FieldValue value;

    friend bool operator==(const Field& a, const Field& b) {
        return a.key == b.key && a.value == b.value;
    }
    friend bool operator!=(const Field& a, const Field& b) { return !(a == b); }
};

// An item's fields in the order their keys were first set; a key appears once.
using Fields = std::vector<Field>;

// The key under which a formatted message (report/Format.h) keeps its format
// string, so that tools group "gap of 0.45 mm" with "gap of 0.52 mm". Keys
// beginning with "rj." are the library's own.
inline constexpr std::string_view kFormatFieldKey = "rj.format";
// The key under which a formatted message whose format string does not fit
// its arguments says why.
inline constexpr std::string_view kFormatErrorFieldKey = "rj.format_error";

namespace detail {

// How fmt takes a formatted message's argument, for the arguments whose text
// the report can make again from the field's value alone, byte for byte:
// integers that fit an INTEGER, double, bool and texts. NONE for every other
// argument (float, char, a pointer, a type of the host's, an unsigned value
// beyond INT64_MAX, a null char pointer), whose message is formatted at once.
enum class DeferType : std::uint8_t {
    NONE = 0,
    INT,       // int (and short, signed char)
    UINT,      // unsigned (and unsigned short, unsigned char)
    LONG_LONG, // long long (and long where it is 64 bits)
    ULONG_LONG,
    BOOL,
    DOUBLE,
    CSTRING, // a char pointer (or array) to a NUL-terminated text
    STRING   // std::string, std::string_view
};

// A field as a formatted message (report/Format.h) hands it to its report,
// without a string of its own: the key by name (keyId kByName), or the
// format string's or the format error's key, or arg<keyId>; the value by
// kind, a text as a view; and how fmt takes the argument.
struct FieldArg {
    static constexpr std::uint32_t kByName = UINT32_MAX;
    static constexpr std::uint32_t kFormatKey = UINT32_MAX - 1;
    static constexpr std::uint32_t kFormatErrorKey = UINT32_MAX - 2;

    std::string_view key;
    std::uint32_t keyId;
    FieldValue::Kind kind;
    DeferType deferType;
    union {
        std::int64_t integer;
        double real;
        bool boolean;
    };
    std::string_view text;
};

} // namespace detail

} // namespace runjournal
