// JUnit XML: suites of activities, cases of files and models.
//
// One pass over the report, in index order, files every item under its
// suite (the nearest activity above it, or the report) and every message
// under its case (the nearest file or model above it, or, for messages
// outside every case, a case standing for the suite itself); the lists are
// chained through one array of item indices. A case fails when a FATAL
// message is filed under it, or an item of it whose own status is FATAL
// has nothing FATAL below it (a status set without a message). A second
// walk writes the suites, whose start tags need their totals first.
#include "formats/Exports.h"

#include "codec/detail/TextOut.h"
#include "formats/detail/ItemChains.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"
#include "views/detail/Timeline.h"

#include <ctime>
#include <vector>

namespace runjournal {

namespace {

const int kRoot = -1;
// A path of items names at most this many of the nearest ones; a deeper
// path starts with "... / ".
const int kPathLimit = 64;

bool IsCase(LogItem::Type type) {
    return type == LogItem::FILE || type == LogItem::MODEL;
}

class JUnitWriter {
public:
    JUnitWriter(std::ostream& stream, const RunJournal& report)
        : m_Out(stream), m_Report(report), m_Times(report), m_Count(report.GetItemCount()),
          m_SuiteOf(m_Count), m_CaseOf(m_Count), m_Cases(m_Count), m_Messages(m_Count),
          m_Origins(m_Count + 1) {}

    void Write() {
        File();
        m_Out.Literal("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"");
        Attribute(Descr(kRoot));
        Totals(m_AllTests, m_AllFailures);
        Seconds(ElapsedNs(m_Times.Start(), m_Times.Latest()));
        m_Out.Literal("\">\n");
        for (const int suite : m_Suites)
            if (suite != kRoot ||
                Totals(kRoot).tests > 0) // the report's suite only when it has cases
                Suite(suite);
        m_Out.Literal("</testsuites>\n");
        m_Out.Flush();
    }

private:
    struct SuiteTotals {
        int tests = 0;
        int failures = 0;
    };

    const std::string& Descr(int idx) const { return m_Report.GetItem(idx).GetDescr(); }
    int Parent(int idx) const { return LogItemAccess::ParentIdx(m_Report.GetItem(idx)); }
    LogItem::Type Type(int idx) const { return m_Report.GetItem(idx).GetType(); }

    bool IsFatalMessage(int idx) const {
        const LogItem& item = m_Report.GetItem(idx);
        return item.GetType() == LogItem::MESSAGE && item.GetStatus() == LogItem::FATAL;
    }

    // By idx + 1: whether an item below idx (the root for -1) is FATAL.
    std::vector<char> FatalBelow() const {
        std::vector<char> below(static_cast<std::size_t>(m_Count) + 1, 0);
        for (int idx = m_Count; idx-- > 0;)
            if (below[idx + 1] || m_Report.GetItem(idx).GetStatus() == LogItem::FATAL)
                below[Parent(idx) + 1] = 1;
        return below;
    }

    // Whether the item that is not a message fails its case by its own
    // status: FATAL with nothing FATAL below it to tell why.
    bool IsFatalOrigin(int idx, const std::vector<char>& fatalBelow) const {
        return m_Report.GetItem(idx).GetStatus() == LogItem::FATAL && !fatalBelow[idx + 1];
    }

    // The case of `key` (a case, or a suite's own case) fails; `suite` is
    // the suite it belongs to.
    void Fail(int key, int suite) {
        if (m_Failing[key + 1])
            return;
        m_Failing[key + 1] = 1;
        ++Totals(suite).failures;
    }

    // The suite of the case an item below the root is filed under.
    int SuiteOfCase(int idx) const {
        return m_CaseOf[idx] >= 0 ? m_SuiteOf[m_CaseOf[idx]] : m_SuiteOf[idx];
    }

    bool HasEntries(int key) const { return m_Messages.Head(key) >= 0 || m_Origins.Head(key) >= 0; }

    // Files every item: suites, their cases, the cases' messages.
    void File() {
        m_Suites.push_back(kRoot);
        m_Totals.resize(1);
        m_SuiteSlot.assign(static_cast<std::size_t>(m_Count) + 1, -1);
        m_SuiteSlot[0] = 0;
        m_Failing.assign(static_cast<std::size_t>(m_Count) + 1, 0);
        const std::vector<char> fatalBelow = FatalBelow();
        if (IsFatalOrigin(kRoot, fatalBelow)) {
            ++Totals(kRoot).tests; // the report's own case appears
            m_Origins.Append(kRoot, kRoot + 1);
            Fail(kRoot, kRoot);
        }
        for (int idx = 0; idx < m_Count; ++idx) {
            const int parent = Parent(idx);
            const LogItem::Type type = Type(idx);
            m_SuiteOf[idx] = parent < 0 ? kRoot : m_SuiteOf[parent];
            m_CaseOf[idx] = parent < 0 ? kRoot : m_CaseOf[parent];
            if (type == LogItem::MESSAGE) {
                // A message's case is the nearest file or model, or else the
                // suite's own case, keyed by the suite.
                const int key = m_CaseOf[idx] >= 0 ? m_CaseOf[idx] : m_SuiteOf[idx];
                if (!HasEntries(key) && m_CaseOf[idx] < 0)
                    ++Totals(m_SuiteOf[idx]).tests; // the suite's own case appears
                m_Messages.Append(key, idx);
                if (IsFatalMessage(idx))
                    Fail(key, SuiteOfCase(idx));
                continue;
            }
            if (type == LogItem::ACTIVITY) {
                m_SuiteSlot[idx + 1] = static_cast<int>(m_Suites.size());
                m_Suites.push_back(idx);
                m_Totals.emplace_back();
                m_SuiteOf[idx] = idx;
            } else if (IsCase(type)) {
                m_CaseOf[idx] = idx;
                m_Cases.Append(m_SuiteOf[idx], idx);
                ++Totals(m_SuiteOf[idx]).tests;
            }
            if (IsFatalOrigin(idx, fatalBelow)) {
                const int key = m_CaseOf[idx] >= 0 ? m_CaseOf[idx] : m_SuiteOf[idx];
                if (!HasEntries(key) && m_CaseOf[idx] < 0)
                    ++Totals(m_SuiteOf[idx]).tests; // the suite's own case appears
                m_Origins.Append(key, idx + 1);
                Fail(key, SuiteOfCase(idx));
            }
        }
        for (const SuiteTotals& totals : m_Totals) {
            m_AllTests += totals.tests;
            m_AllFailures += totals.failures;
        }
        // Only the lists are needed from here on.
        m_SuiteOf = std::vector<std::int32_t>();
        m_CaseOf = std::vector<std::int32_t>();
    }

    SuiteTotals& Totals(int suite) { return m_Totals[m_SuiteSlot[suite + 1]]; }

    void Attribute(const std::string& text) { m_Out.XmlText(text.data(), text.size(), true); }

    void Totals(int tests, int failures) {
        m_Out.Literal("\" tests=\"");
        m_Out.Int(tests);
        m_Out.Literal("\" failures=\"");
        m_Out.Int(failures);
        m_Out.Literal("\" errors=\"0\" skipped=\"0\" time=\"");
    }

    void Seconds(std::int64_t ns) { m_Out.Fixed(ns < 0 ? 0 : ns, 9); }

    // The descriptions from below `top` down to `idx`, " / " between them; a
    // name that would be empty becomes the item's type in parentheses.
    void Path(int idx, int top, bool attribute) {
        std::vector<int> chain;
        for (int at = idx; at != top && at >= 0; at = Parent(at)) {
            if (static_cast<int>(chain.size()) == kPathLimit) {
                m_Out.Literal("... / ");
                break;
            }
            chain.push_back(at);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (it != chain.rbegin())
                m_Out.Literal(" / ");
            Name(*it, attribute);
        }
    }

    void Name(int idx, bool attribute) {
        const std::string& descr = Descr(idx);
        if (!descr.empty()) {
            m_Out.XmlText(descr.data(), descr.size(), attribute);
            return;
        }
        m_Out.Put('(');
        const char* type = LogItem::GetTypeName(Type(idx));
        m_Out.Append(type);
        m_Out.Put(')');
    }

    void SuiteName(int suite) {
        if (suite == kRoot) {
            if (Descr(kRoot).empty())
                m_Out.Literal("(report)");
            else
                Attribute(Descr(kRoot));
        } else {
            Path(suite, kRoot, true);
        }
    }

    void Suite(int suite) {
        const SuiteTotals& totals = Totals(suite);
        const ItemTimes times = m_Times.Closed(suite);
        m_Out.Literal("  <testsuite name=\"");
        SuiteName(suite);
        Totals(totals.tests, totals.failures);
        Seconds(ElapsedNs(times.begin_ns, times.end_ns));
        m_Out.Literal("\" timestamp=\"");
        Timestamp(times.begin_ns);
        m_Out.Literal("\">\n");
        if (HasEntries(suite))
            Case(suite, suite);
        for (int c = m_Cases.Head(suite); c >= 0; c = m_Cases.Next(c))
            Case(c, suite);
        m_Out.Literal("  </testsuite>\n");
    }

    // One case: a file or model item, or the suite's own case (idx == suite).
    void Case(int idx, int suite) {
        const ItemTimes times = m_Times.Closed(idx);
        m_Out.Literal("    <testcase name=\"");
        if (idx == suite)
            SuiteName(suite);
        else
            Path(idx, suite, true);
        m_Out.Literal("\" classname=\"");
        SuiteName(suite);
        m_Out.Literal("\" time=\"");
        Seconds(ElapsedNs(times.begin_ns, times.end_ns));
        const int first = m_Messages.Head(idx);
        if (first < 0 && !m_Failing[idx + 1]) {
            m_Out.Literal("\"/>\n");
            return;
        }
        m_Out.Literal("\">\n");
        if (m_Failing[idx + 1])
            Failure(idx);
        bool output = false;
        for (int m = first; m >= 0; m = m_Messages.Next(m)) {
            const LogItem::Status status = m_Report.GetItem(m).GetStatus();
            if (status == LogItem::FATAL)
                continue;
            if (!output)
                m_Out.Literal("      <system-out>");
            output = true;
            const char* name = LogItem::GetStatusName(status);
            if (*name == '\0') {
                m_Out.Literal("STATUS ");
                m_Out.Int(status);
            } else {
                m_Out.Append(name);
            }
            m_Out.Literal(": ");
            m_Out.XmlText(Descr(m).data(), Descr(m).size(), false);
            m_Out.Put('\n');
        }
        if (output)
            m_Out.Literal("</system-out>\n");
        m_Out.Literal("    </testcase>\n");
    }

    // The case's failure: its first FATAL message as the message, and every
    // FATAL message with its path of items as the text; without a FATAL
    // message, the items whose own status failed the case in their place.
    void Failure(int key) {
        m_Out.Literal("      <failure type=\"FATAL\" message=\"");
        int m = m_Messages.Head(key);
        while (m >= 0 && !IsFatalMessage(m))
            m = m_Messages.Next(m);
        if (m < 0) {
            StatusFailure(key);
            return;
        }
        Attribute(Descr(m));
        m_Out.Literal("\">");
        for (; m >= 0; m = m_Messages.Next(m)) {
            if (!IsFatalMessage(m))
                continue;
            m_Out.Literal("FATAL: ");
            Path(m, kRoot, false);
            m_Out.Put('\n');
        }
        m_Out.Literal("</failure>\n");
    }

    void StatusFailure(int key) {
        const int first = m_Origins.Head(key) - 1;
        if (first == kRoot)
            SuiteName(kRoot);
        else
            Name(first, true);
        m_Out.Literal("\">");
        for (int o = m_Origins.Head(key); o >= 0; o = m_Origins.Next(o)) {
            m_Out.Literal("FATAL: ");
            if (o - 1 == kRoot)
                SuiteName(kRoot);
            else
                Path(o - 1, kRoot, false);
            m_Out.Put('\n');
        }
        m_Out.Literal("</failure>\n");
    }

    void Timestamp(std::int64_t ns) {
        const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
        std::tm utc{};
        char text[32];
        const std::size_t length =
            gmtime_r(&seconds, &utc) == nullptr
                ? 0
                : std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
        if (length == 0)
            m_Out.Literal("1970-01-01T00:00:00");
        else
            m_Out.Append(text, length);
    }

    TextOut m_Out;
    const RunJournal& m_Report;
    Timeline m_Times;
    const int m_Count;
    std::vector<std::int32_t> m_SuiteOf; // the nearest activity, or -1
    std::vector<std::int32_t> m_CaseOf;  // the nearest file or model, or -1
    ItemChains m_Cases;                  // by suite
    ItemChains m_Messages;               // by case, or by suite for the suite's own case
    ItemChains m_Origins;                // keyed as m_Messages: idx + 1 of each item
                                         // that fails its case by its own status
    std::vector<int> m_Suites;           // -1, then the activities in index order
    std::vector<int> m_SuiteSlot;        // by suite + 1: its place in m_Suites
    std::vector<SuiteTotals> m_Totals;   // by place in m_Suites
    std::vector<char> m_Failing;         // by case + 1: it fails
    int m_AllTests = 0;
    int m_AllFailures = 0;
};

} // namespace

void WriteJUnit(std::ostream& out, const RunJournal& report) {
    const ReportLock lock(report);
    JUnitWriter(out, report).Write();
}

} // namespace runjournal
