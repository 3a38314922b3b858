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

bool IsDeferrableFormat(std::string_view pattern) {
    bool inField = false; // between a replacement field's '{' and its '}'
    int digits = 0;       // of the number the field's text ends in
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        digits = c >= '0' && c <= '9' ? digits + 1 : 0;
        if (!inField) {
            if (c == '{') {
                if (at + 1 < pattern.size() && pattern[at + 1] == '{')
                    ++at; // an escaped brace
                else
                    inField = true;
            }
            continue;
        }
        // A precision of a million digits or more makes some values too big
        // to format (fmt's "number is too big").
        if (c == '{' || c == 'L' || c == 'p' || digits > 6)
            return false;
        if (c == '}')
            inField = false;
    }
    return true;
}

namespace {

// Pushes `value` as the argument `arg`, named when fmt::arg named it.
template <typename T>
void Push(fmt::dynamic_format_arg_store<fmt::format_context>& store, const DeferredArg& arg,
          const T& value) {
    if (arg.name != nullptr)
        store.push_back(fmt::arg(arg.name, value));
    else
        store.push_back(value);
}

} // namespace

bool FormatDeferred(std::string& out, std::string_view pattern, const DeferredArg* args,
                    std::size_t count) {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    store.reserve(count, count);
    for (std::size_t i = 0; i < count; ++i) {
        const DeferredArg& arg = args[i];
        switch (arg.type) {
        case DeferType::INT:
            Push(store, arg, static_cast<int>(static_cast<std::int64_t>(arg.bits)));
            break;
        case DeferType::UINT:
            Push(store, arg, static_cast<unsigned>(arg.bits));
            break;
        case DeferType::LONG_LONG:
            Push(store, arg, static_cast<long long>(arg.bits));
            break;
        case DeferType::ULONG_LONG:
            Push(store, arg, static_cast<unsigned long long>(arg.bits));
            break;
        case DeferType::BOOL:
            Push(store, arg, arg.bits != 0);
            break;
        case DeferType::DOUBLE: {
            double real;
            std::memcpy(&real, &arg.bits, sizeof real);
            Push(store, arg, real);
            break;
        }
        case DeferType::CSTRING:
            Push(store, arg, arg.text.data());
            break;
        case DeferType::STRING:
            Push(store, arg, fmt::string_view(arg.text.data(), arg.text.size()));
            break;
        case DeferType::NONE:
            out.clear();
            return false;
        }
    }
    fmt::memory_buffer text;
    try {
        fmt::vformat_to(fmt::appender(text), fmt::string_view(pattern.data(), pattern.size()),
                        store);
    } catch (const fmt::format_error&) {
        out.clear();
        return false;
    }
    out.assign(text.data(), text.size());
    return true;
}

} // namespace runjournal::detail
