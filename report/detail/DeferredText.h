// A formatted message's text made from its format string and the values
// its fields keep (internal): the report formats a message when its text is
// first read, with the fmt the library was built with (report/DeferredText.cpp).
#pragma once

#include "report/Fields.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

namespace runjournal::detail {

// One argument as it is formatted again: how fmt takes it, the bits of its
// value (an integer's, a double's, a bool's 0 or 1), a text as a view that
// a NUL follows, and the name fmt::arg gave it (null: none).
struct DeferredArg {
    DeferType type;
    std::uint64_t bits;
    std::string_view text;
    const char* name;
};

// Room for at most N values of T built one by one: a plain array of N would
// be built whole (zeroed) first, on every text made.
template <typename T, std::size_t N> class ArgRoom {
    static_assert(std::is_trivially_destructible_v<T>, "nothing to destroy");

public:
    void Put(std::size_t i, const T& value) {
        ::new (static_cast<void*>(m_Bytes + i * sizeof(T))) T(value);
    }
    const T* data() const { return std::launder(reinterpret_cast<const T*>(m_Bytes)); }

private:
    alignas(T) unsigned char m_Bytes[N * sizeof(T)];
};

// The fmt version the library formats with (FMT_VERSION): a message is
// formatted later only by the fmt the host formats with.
int DeferredTextFmtVersion();

// Whether every text `pattern` formats is fixed by the arguments' values
// alone: no width or precision taken from an argument (a nested
// replacement field, whose value may make the format unfit), no locale
// ('L'), no pointer presentation ('p') and no width or precision of 7
// digits or more (some values are too big for it), and no replacement field
// that names a position at or past `count`, the number of arguments (fmt 9
// reads past the arguments of a store with names for such a field, where
// the host's own arguments give "argument not found"). Errs on the side of
// no.
bool IsDeferrableFormat(std::string_view pattern, std::size_t count);

// The text of `pattern` formatted with `args`, as the host's fmt formats it
// from the same values. False, leaving `out` empty, when the format does not
// fit the arguments.
bool FormatDeferred(std::string& out, std::string_view pattern, const DeferredArg* args,
                    std::size_t count);

} // namespace runjournal::detail
