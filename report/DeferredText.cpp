// Formatting a deferred message's text with fmt, from the values its fields
// keep, exactly as report/Format.h formats it in the host.
#include "report/detail/DeferredText.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <cstring>

namespace runjournal::detail {

int DeferredTextFmtVersion() {
    return FMT_VERSION;
}

bool IsDeferrableFormat(std::string_view pattern, std::size_t count) {
    // Outside a replacement field, in its argument id, or in its format
    // options after ':' (fill, align, width, precision, presentation).
    enum { TEXT, ID, OPTIONS } in = TEXT;
    int digits = 0;            // the run of digits the options read so far end in
    std::size_t automatic = 0; // the position the next {} takes
    std::size_t idBegin = 0;
    // Whether the id that ends before `at` names an argument there is:
    // a position below `count`, or a name (fmt finds a missing name itself).
    const auto idFits = [&](std::size_t at) {
        const std::string_view id = pattern.substr(idBegin, at - idBegin);
        if (id.empty())
            return automatic++ < count;
        std::size_t position = 0;
        for (const char c : id) {
            if (c < '0' || c > '9')
                return true; // a name
            position = position * 10 + static_cast<std::size_t>(c - '0');
            if (position >= count)
                return false;
        }
        return true;
    };
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        switch (in) {
        case TEXT:
            if (c == '{') {
                if (at + 1 < pattern.size() && pattern[at + 1] == '{') {
                    ++at; // an escaped brace
                } else {
                    in = ID;
                    idBegin = at + 1;
                }
            }
            break;
        case ID: // a position or a name: {}, {1}, {points}
            if (c == '{')
                return false;
            if (c == ':' || c == '}') {
                if (!idFits(at))
                    return false;
                in = c == ':' ? OPTIONS : TEXT;
            }
            digits = 0;
            break;
        case OPTIONS:
            digits = c >= '0' && c <= '9' ? digits + 1 : 0;
            // A precision of a million digits or more makes some values too
            // big to format (fmt's "number is too big").
            if (c == '{' || c == 'L' || c == 'p' || digits > 6)
                return false;
            if (c == '}')
                in = TEXT;
            break;
        }
    }
    return true;
}

namespace {

// Calls `take(value)` with the argument's value as the host's fmt took it.
template <typename Take> bool WithValue(const DeferredArg& arg, Take&& take) {
    switch (arg.type) {
    case DeferType::INT:
        take(static_cast<int>(static_cast<std::int64_t>(arg.bits)));
        return true;
    case DeferType::UINT:
        take(static_cast<unsigned>(arg.bits));
        return true;
    case DeferType::LONG_LONG:
        take(static_cast<long long>(arg.bits));
        return true;
    case DeferType::ULONG_LONG:
        take(static_cast<unsigned long long>(arg.bits));
        return true;
    case DeferType::BOOL:
        take(arg.bits != 0);
        return true;
    case DeferType::DOUBLE: {
        double real;
        std::memcpy(&real, &arg.bits, sizeof real);
        take(real);
        return true;
    }
    case DeferType::CSTRING:
        take(arg.text.data());
        return true;
    case DeferType::STRING:
        take(fmt::string_view(arg.text.data(), arg.text.size()));
        return true;
    case DeferType::NONE:
        break;
    }
    return false;
}

constexpr std::size_t kMostArgs = 32;

// The arguments as fmt's: by position only, the arguments themselves; with
// a name, a store that keeps the names too. False for an argument of no
// DeferType.
bool Format(fmt::memory_buffer& text, fmt::string_view pattern, const DeferredArg* args,
            std::size_t count) {
    bool named = count > kMostArgs;
    for (std::size_t i = 0; i < count; ++i)
        named = named || args[i].name != nullptr;
    if (!named) {
        ArgRoom<fmt::format_context::format_arg, kMostArgs> given;
        for (std::size_t i = 0; i < count; ++i) {
            if (!WithValue(args[i], [&](const auto& value) {
                    given.Put(i, fmt::detail::make_arg<fmt::format_context>(value));
                }))
                return false;
        }
        fmt::vformat_to(fmt::appender(text), pattern,
                        fmt::format_args(given.data(), static_cast<int>(count)));
        return true;
    }
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    store.reserve(count, count);
    for (std::size_t i = 0; i < count; ++i) {
        const DeferredArg& arg = args[i];
        if (!WithValue(arg, [&](const auto& value) {
                if (arg.name != nullptr)
                    store.push_back(fmt::arg(arg.name, value));
                else
                    store.push_back(value);
            }))
            return false;
    }
    fmt::vformat_to(fmt::appender(text), pattern, store);
    return true;
}

} // namespace

bool FormatDeferred(std::string& out, std::string_view pattern, const DeferredArg* args,
                    std::size_t count) {
    fmt::memory_buffer text;
    try {
        if (!Format(text, fmt::string_view(pattern.data(), pattern.size()), args, count)) {
            out.clear();
            return false;
        }
    } catch (const fmt::format_error&) {
        out.clear();
        return false;
    }
    out.assign(text.data(), text.size());
    return true;
}

} // namespace runjournal::detail
