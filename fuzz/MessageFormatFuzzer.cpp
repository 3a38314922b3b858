// Fuzz target: the FormatMessage insert engine on any format and any inserts.
//
// Inserts are mostly of the kind the format asks for, sometimes of another
// kind, sometimes missing. Formats without a "!" conversion are checked
// against a plain reference formatter; all formats run under ASan and UBSan,
// which would catch any text that reached printf unchecked. CString's own
// FormatMessage is driven with the string table's sentences.
#include "FuzzCheck.h"
#include "platform/CString.h"
#include "platform/detail/MessageFormat.h"
#include "resources/detail/StringTable.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The insert syntax without "!" conversions: %1 .. %99 as text, %0 and a
// final "%" end, %n a line feed, "%" before anything else gives that
// character. A reference to a missing insert, or to one that is not text, is
// copied as written.
std::string PlainFormat(const char* format, const std::vector<MessageInsert>& inserts,
                        std::size_t& highestIndex) {
    std::string out;
    highestIndex = 0;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char next = p[1];
        if (next == '\0' || next == '0')
            break;
        if (!IsDigit(next)) {
            out += next == 'n' ? '\n' : next;
            p += 2;
            continue;
        }
        const char* reference = p;
        std::size_t index = static_cast<std::size_t>(next - '0');
        p += 2;
        if (IsDigit(*p))
            index = index * 10 + static_cast<std::size_t>(*p++ - '0');
        highestIndex = std::max(highestIndex, index);
        if (index <= inserts.size() && inserts[index - 1].kind == InsertKind::TEXT) {
            const char* text = inserts[index - 1].text;
            out += text != nullptr ? text : "";
        } else {
            out.append(reference, static_cast<std::size_t>(p - reference));
        }
    }
    return out;
}

void FormatAnyText(FuzzedDataProvider& input) {
    const std::string format = input.ConsumeRandomLengthString(400);
    const std::vector<InsertKind> kinds = MessageInsertKinds(format.c_str());
    FUZZ_CHECK(kinds.size() <= 99);

    const InsertKind anyKind[] = {InsertKind::TEXT, InsertKind::INT, InsertKind::LONG,
                                  InsertKind::LONG_LONG, InsertKind::SIZE};
    std::vector<std::string> texts;
    texts.reserve(kinds.size());
    std::vector<MessageInsert> inserts;
    const std::size_t given = input.ConsumeIntegralInRange<std::size_t>(0, kinds.size());
    for (std::size_t i = 0; i < given; ++i) {
        MessageInsert insert{kinds[i], nullptr, input.ConsumeIntegral<long long>()};
        if (input.ConsumeIntegralInRange(0, 7) == 0)
            insert.kind = input.PickValueInArray(anyKind);
        texts.push_back(input.ConsumeRandomLengthString(40));
        if (input.ConsumeIntegralInRange(0, 7) != 0)
            insert.text = texts.back().c_str();
        inserts.push_back(insert);
    }

    const std::string out = FormatMessageText(format.c_str(), inserts);
    if (std::strchr(format.c_str(), '!') == nullptr) {
        std::size_t highestIndex = 0;
        FUZZ_CHECK(out == PlainFormat(format.c_str(), inserts, highestIndex));
        FUZZ_CHECK(kinds.size() == highestIndex);
        for (const InsertKind kind : kinds)
            FUZZ_CHECK(kind == InsertKind::TEXT);
    }
}

void FormatSentence(FuzzedDataProvider& input) {
    const unsigned id = input.ConsumeIntegralInRange(0u, 8u);
    const std::string full = input.ConsumeRandomLengthString(60);
    const std::string shortened = input.ConsumeRandomLengthString(30);
    CString text;
    text.FormatMessage(id, full.c_str(), shortened.c_str());
    const std::vector<MessageInsert> inserts = {{InsertKind::TEXT, full.c_str(), 0},
                                                {InsertKind::TEXT, shortened.c_str(), 0}};
    const char* sentence = FindStringInTable(RunJournalOwnStringTable, id);
    FUZZ_CHECK(std::string(text.GetString()) == FormatMessageText(sentence, inserts));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeIntegralInRange(0, 7) == 0)
        FormatSentence(input);
    else
        FormatAnyText(input);
    return 0;
}
