#include "platform/detail/MessageFormat.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// One piece of a format: text to copy, a reference to an insert, or the end.
struct FormatPiece {
    enum Kind { TEXT, INSERT, END } kind = END;
    const char* text = nullptr; // TEXT: the bytes to copy; INSERT: the reference as written
    std::size_t length = 0;
    int index = 0; // INSERT: 1 .. 99
    InsertKind insertKind = InsertKind::TEXT;
    std::string conversion; // INSERT: a checked printf conversion such as "%-8s"
};

const char kLineFeed = '\n';

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsOneOf(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// Skips the digits at `p`; false when there are more than `maxDigits`.
bool SkipDigits(const char*& p, int maxDigits) {
    for (int count = 0; IsDigit(*p); ++p) {
        if (++count > maxDigits)
            return false;
    }
    return true;
}

// Parses the printf conversion from `p`, just after the opening '!', to the
// closing '!'. Accepts only conversions whose flags, width, precision and
// length printf defines for them. Returns the position after the closing '!',
// or null when there is no such conversion.
const char* ParseConversion(const char* p, std::string& conversion, InsertKind& kind) {
    const char* const begin = p;
    bool zeroFlag = false;
    bool altFlag = false;
    for (; IsOneOf(*p, "-+ #0"); ++p) {
        zeroFlag = zeroFlag || *p == '0';
        altFlag = altFlag || *p == '#';
    }
    if (!SkipDigits(p, 3))
        return nullptr;
    const bool hasPrecision = *p == '.';
    if (hasPrecision && !SkipDigits(++p, 3))
        return nullptr;

    kind = InsertKind::INT;
    bool hasLength = true;
    if (p[0] == 'h' && p[1] == 'h')
        p += 2;
    else if (p[0] == 'l' && p[1] == 'l')
        p += 2, kind = InsertKind::LONG_LONG;
    else if (*p == 'h')
        ++p;
    else if (*p == 'l')
        ++p, kind = InsertKind::LONG;
    else if (*p == 'z')
        ++p, kind = InsertKind::SIZE;
    else
        hasLength = false;

    const char type = *p;
    if (!IsOneOf(type, "diouxXcs") || p[1] != '!')
        return nullptr;
    if ((type == 's' || type == 'c') && (hasLength || zeroFlag || altFlag))
        return nullptr;
    if ((type == 'c' && hasPrecision) || ((type == 'd' || type == 'i') && altFlag))
        return nullptr;
    if (type == 's')
        kind = InsertKind::TEXT;

    conversion.assign("%");
    conversion.append(begin, static_cast<std::size_t>(p + 1 - begin));
    return p + 2;
}

// Reads the piece at `p` into `piece`; returns where the next piece starts.
const char* ReadPiece(const char* p, FormatPiece& piece) {
    piece.kind = FormatPiece::TEXT;
    if (*p != '%') {
        const char* end = p + std::strcspn(p, "%");
        piece.kind = end == p ? FormatPiece::END : FormatPiece::TEXT;
        piece.text = p;
        piece.length = static_cast<std::size_t>(end - p);
        return end;
    }
    const char next = p[1];
    if (next == '\0' || next == '0') {
        piece.kind = FormatPiece::END;
        return p;
    }
    if (!IsDigit(next)) {
        piece.text = next == 'n' ? &kLineFeed : p + 1;
        piece.length = 1;
        return p + 2;
    }

    const char* q = p + 1;
    int index = *q++ - '0';
    if (IsDigit(*q))
        index = index * 10 + (*q++ - '0');
    const char* end = q;
    if (*q != '!') {
        piece.insertKind = InsertKind::TEXT;
        piece.conversion = "%s";
    } else if ((end = ParseConversion(q + 1, piece.conversion, piece.insertKind)) == nullptr) {
        // Not a usable conversion: "%n!" is plain text.
        piece.text = p;
        piece.length = static_cast<std::size_t>(q + 1 - p);
        return q + 1;
    }
    piece.kind = FormatPiece::INSERT;
    piece.index = index;
    piece.text = p;
    piece.length = static_cast<std::size_t>(end - p);
    return end;
}

template <typename T> void AppendPrintf(std::string& out, const std::string& conversion, T value) {
    const int length = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (length <= 0)
        return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::snprintf(&out[start], static_cast<std::size_t>(length) + 1, conversion.c_str(), value);
    out.resize(start + static_cast<std::size_t>(length));
}

void AppendInsert(std::string& out, const FormatPiece& piece,
                  const std::vector<MessageInsert>& inserts) {
    const std::size_t slot = static_cast<std::size_t>(piece.index - 1);
    if (slot >= inserts.size() || inserts[slot].kind != piece.insertKind) {
        out.append(piece.text, piece.length);
        return;
    }
    const MessageInsert& insert = inserts[slot];
    const bool isUnsigned = IsOneOf(piece.conversion.back(), "ouxX");
    const long long number = insert.number;
    switch (insert.kind) {
    case InsertKind::TEXT: {
        const char* text = insert.text != nullptr ? insert.text : "";
        if (piece.conversion == "%s")
            out.append(text);
        else
            AppendPrintf(out, piece.conversion, text);
        break;
    }
    case InsertKind::INT:
        if (isUnsigned)
            AppendPrintf(out, piece.conversion, static_cast<unsigned int>(number));
        else
            AppendPrintf(out, piece.conversion, static_cast<int>(number));
        break;
    case InsertKind::LONG:
        if (isUnsigned)
            AppendPrintf(out, piece.conversion, static_cast<unsigned long>(number));
        else
            AppendPrintf(out, piece.conversion, static_cast<long>(number));
        break;
    case InsertKind::LONG_LONG:
        if (isUnsigned)
            AppendPrintf(out, piece.conversion, static_cast<unsigned long long>(number));
        else
            AppendPrintf(out, piece.conversion, number);
        break;
    case InsertKind::SIZE:
        if (isUnsigned)
            AppendPrintf(out, piece.conversion, static_cast<std::size_t>(number));
        else
            AppendPrintf(out, piece.conversion,
                         static_cast<std::make_signed_t<std::size_t>>(number));
        break;
    }
}

} // namespace

namespace {

// Calls `visit` with each insert reference of `format`, in order, while it
// returns true; false when it stopped.
template <typename Visit> bool ForEachInsert(const char* format, Visit visit) {
    if (format == nullptr)
        return true;
    FormatPiece piece;
    for (const char* p = ReadPiece(format, piece); piece.kind != FormatPiece::END;
         p = ReadPiece(p, piece)) {
        if (piece.kind == FormatPiece::INSERT &&
            !visit(static_cast<std::size_t>(piece.index - 1), piece.insertKind))
            return false;
    }
    return true;
}

// The kinds of inserts 1 .. the highest one `format` uses, each set by the
// first usable reference to it, and which of them `format` uses at all.
std::vector<InsertKind> InsertKindsOf(const char* format, std::vector<bool>& isUsed) {
    std::vector<InsertKind> kinds;
    isUsed.clear();
    ForEachInsert(format, [&](std::size_t slot, InsertKind kind) {
        if (slot >= kinds.size()) {
            kinds.resize(slot + 1, InsertKind::TEXT);
            isUsed.resize(slot + 1, false);
        }
        if (!isUsed[slot]) {
            kinds[slot] = kind;
            isUsed[slot] = true;
        }
        return true;
    });
    return kinds;
}

} // namespace

std::vector<InsertKind> MessageInsertKinds(const char* format) {
    std::vector<bool> isUsed;
    return InsertKindsOf(format, isUsed);
}

bool MessageInsertsFit(const char* format, const char* original) {
    std::vector<bool> isUsed;
    const std::vector<InsertKind> kinds = InsertKindsOf(original, isUsed);
    return ForEachInsert(format, [&](std::size_t slot, InsertKind kind) {
        return slot < kinds.size() && isUsed[slot] && kinds[slot] == kind;
    });
}

std::string FormatMessageText(const char* format, const std::vector<MessageInsert>& inserts) {
    std::string out;
    if (format == nullptr)
        return out;
    FormatPiece piece;
    for (const char* p = ReadPiece(format, piece); piece.kind != FormatPiece::END;
         p = ReadPiece(p, piece)) {
        if (piece.kind == FormatPiece::TEXT)
            out.append(piece.text, piece.length);
        else
            AppendInsert(out, piece, inserts);
    }
    return out;
}
