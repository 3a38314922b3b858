// Fuzz target: formatted messages on any format string and any values.
//
// A report may keep a formatted message's text unmade and make it from the
// stored values when it is first read. Whatever the format and the values,
// the text read must be the one fmt makes in the call (the format string
// itself when the format does not fit), the fields must read alike before
// and after the text is made, and "rj.format_error" must be there exactly
// when the format does not fit. Each format is logged several times with
// new values, since the report decides on a format's first message whether
// the later ones may be deferred.
#include "FuzzCheck.h"
#include "report/Format.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Pieces a format is made of, besides bytes of the input.
constexpr std::array<std::string_view, 34> kPieces = {
    "{}",    "{0}",   "{1}",   "{2}",    "{:.2f}", "{:>8}", "{:<6}",    "{:^7.3}",  "{:x}",
    "{:#X}", "{:c}",  "{:e}",  "{:g}",   "{:+}",   "{:d}",  "{:s}",     "{:08.3f}", "{:b}",
    "{:o}",  "{:.0}", "{:.3}", "{:*^9}", "{gap}",  "{n}",   "{:>9999}", "{:.999f}", "{:L}",
    "{:p}",  "{:1}",  "{{",    "}}",     "{",      "}",     " mm at ",
};

// A format of pieces and bytes, whose widths and precisions stay small:
// a run of digits is cut to 4, and a width or precision taken from an
// argument (a brace among a field's format options) is left out, so that no text
// asks for gigabytes of padding.
std::string MakeFormat(FuzzedDataProvider& in) {
    std::string made;
    const int pieces = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < pieces && in.remaining_bytes() > 0; ++i) {
        if (in.ConsumeBool())
            made += kPieces[in.ConsumeIntegralInRange<std::size_t>(0, kPieces.size() - 1)];
        else
            made += in.ConsumeRandomLengthString(6);
    }
    std::string format;
    bool inOptions = false;
    int digits = 0;
    for (const char c : made) {
        digits = c >= '0' && c <= '9' ? digits + 1 : 0;
        if (digits > 4 || (inOptions && c == '{'))
            continue;
        inOptions = (inOptions || c == ':') && c != '}';
        format += c;
    }
    return format;
}

bool HasField(const runjournal::Fields& fields, std::string_view key) {
    for (const runjournal::Field& field : fields)
        if (field.key == key)
            return true;
    return false;
}

bool SameFields(const runjournal::Fields& a, const runjournal::Fields& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].value.ToString() != b[i].value.ToString() ||
            a[i].value.GetKind() != b[i].value.GetKind())
            return false;
    return true;
}

// A message whose text is read only at the end, from a copy of the report
// first.
struct Later {
    int idx;
    std::string expected;
};

// Logs `format` with `args` and checks the message against fmt's text, now
// or, with `later`, at the end.
template <typename... Args>
void LogAndCheck(RunJournal& report, std::vector<Later>* later, const std::string& format,
                 const Args&... args) {
    std::string expected;
    bool unfit = false;
    try {
        expected = fmt::vformat(fmt::string_view(format), fmt::make_format_args(args...));
    } catch (const fmt::format_error&) {
        expected = format;
        unfit = true;
    }
    const LogItem& message = report.Warning(LogItem::PIECE, format, args...);
    const runjournal::Fields before = message.GetFields();
    FUZZ_CHECK(HasField(before, runjournal::kFormatErrorFieldKey) == unfit);
    if (later != nullptr) {
        const int idx = report.GetItemCount() - 1;
        FUZZ_CHECK(&report.GetItem(idx) == &message);
        later->push_back({idx, expected});
        return;
    }
    FUZZ_CHECK(message.GetDescr() == expected);
    FUZZ_CHECK(SameFields(before, message.GetFields()));
}

template <typename... Args>
void LogTimes(RunJournal& report, FuzzedDataProvider& in, std::vector<Later>& later,
              const std::string& format, Args (*... make)(FuzzedDataProvider&)) {
    const int times = in.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < times; ++i)
        LogAndCheck(report, in.ConsumeBool() ? &later : nullptr, format, make(in)...);
}

int Int(FuzzedDataProvider& in) {
    return in.ConsumeIntegral<int>();
}
unsigned Unsigned(FuzzedDataProvider& in) {
    return in.ConsumeIntegral<unsigned>();
}
long long LongLong(FuzzedDataProvider& in) {
    return in.ConsumeIntegral<long long>();
}
unsigned long long ULongLong(FuzzedDataProvider& in) {
    return in.ConsumeIntegral<unsigned long long>();
}
double Double(FuzzedDataProvider& in) {
    return in.ConsumeFloatingPoint<double>();
}
bool Bool(FuzzedDataProvider& in) {
    return in.ConsumeBool();
}
std::string Text(FuzzedDataProvider& in) {
    return in.ConsumeRandomLengthString(12);
}
auto Gap(FuzzedDataProvider& in) {
    return fmt::arg("gap", Double(in));
}
auto Points(FuzzedDataProvider& in) {
    return fmt::arg("n", LongLong(in));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    RunJournal report("formatted");
    report.OpenItem("Sleeve", LogItem::PIECE, LogItem::INFO, LogItem::NONE);
    std::vector<Later> later;
    while (in.remaining_bytes() > 0) {
        const std::string format = MakeFormat(in);
        switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0:
            LogTimes(report, in, later, format, Double, Int);
            break;
        case 1:
            LogTimes(report, in, later, format, LongLong, Text, Bool);
            break;
        case 2:
            LogTimes(report, in, later, format, Unsigned, ULongLong);
            break;
        case 3:
            LogTimes(report, in, later, format, Text);
            break;
        case 4:
            LogTimes(report, in, later, format, Int, Int, Double);
            break;
        case 5:
            LogTimes(report, in, later, format, Gap, Points);
            break;
        default:
            LogTimes(report, in, later, format, Bool, Points, Text);
            break;
        }
    }
    // A copy makes its texts from its own stored values.
    const RunJournal copy(report);
    for (const Later& message : later) {
        FUZZ_CHECK(copy.GetItem(message.idx).GetDescr() == message.expected);
        FUZZ_CHECK(report.GetItem(message.idx).GetDescr() == message.expected);
    }
    return 0;
}
