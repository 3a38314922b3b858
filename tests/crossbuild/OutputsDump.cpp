// Writes what the library makes of a fixed set of seeded random reports, byte
// for byte, so that the Linux and the Windows build of this program can be
// compared:
//
//   outputs_dump outputs FILE     each report's text form at every minimum
//                                 status, its OM version's text form and its
//                                 export records
//   outputs_dump journals DIR     the same reports journaled, one file each
//   outputs_dump load JOURNAL FILE [--untimed]
//                                 what a journal loads as: the outputs above,
//                                 the load information and, unless
//                                 --untimed, the times of every item
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// Draws from the generator's raw output only: the same on every platform.
class Draw {
public:
    explicit Draw(unsigned seed) : m_Random(seed) {}
    // Gives 0 to n - 1; n must be positive, or the remainder divides by zero. The standard fixes
    // the raw output of mt19937 but not the algorithms of its distributions, hence the plain
    // remainder.
    int Below(int n) { return static_cast<int>(m_Random() % static_cast<std::uint32_t>(n)); }

    // Takes three draws, or four when the name is lengthened, so a change here shifts everything
    // drawn after it for the same seed.
    std::string Name() {
        // Holds names that differ only in case, an empty one and one outside ASCII. Below(8) must
        // match the number of entries.
        static const char* const names[] = {
            "Front", "front", "Sleeve", "batch1", "x", "", "Grading done", "Schnittteil \xc3\xa4"};
        std::string name = names[Below(8)];
        if (Below(8) == 0)
            name += std::string(static_cast<std::size_t>(Below(30)), 'n'); // may be over-long
        // The NUL is added as a string of length one, because a literal starting with a NUL would
        // count as empty when appended.
        if (Below(12) == 0)
            name += std::string(1, '\0') + "tail"; // a NUL inside
        return name;
    }

private:
    std::mt19937 m_Random;
};

// Type, status and saved are drawn at every step, even for a close that uses none of them. Adding
// or reordering draws gives every seed a different report.
void Fill(RunJournal& report, Draw& draw, int steps) {
    for (int step = 0; step < steps; ++step) {
        const auto type = static_cast<LogItem::Type>(draw.Below(13));
        const auto status = static_cast<LogItem::Status>(draw.Below(3));
        const auto saved = static_cast<LogItem::Saved>(draw.Below(3));
        // Of six equal chances two open an item, one adds under a chosen parent, one closes and
        // two add a message. A close can come up when nothing has been opened.
        switch (draw.Below(6)) {
        case 0:
        case 1:
            report.OpenItem(draw.Name(), type, status, saved);
            break;
        case 2:
            report.AddItem(draw.Below(report.GetItemCount() + 1) - 1, draw.Name(), type, status,
                           saved);
            break;
        case 3:
            report.CloseItem();
            break;
        default:
            report.AddMsg(draw.Name(), status, type);
            break;
        }
    }
}

class Output {
public:
    // Binary mode matters on Windows, where text mode would write each newline as two bytes and
    // the files of the two builds would differ.
    explicit Output(const char* path) : m_File(std::fopen(path, "wb")) {}
    ~Output() {
        if (m_File != nullptr)
            std::fclose(m_File);
    }
    // A copy would close the same file a second time.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool IsOpen() const { return m_File != nullptr; }
    bool Ok() const { return m_Ok; }
    void Write(const void* bytes, std::size_t size) {
        // A failure sticks: later writes are skipped and Ok stays false, so callers need to ask
        // only once at the end. IsOpen must have been checked before, as the file pointer is used
        // as it is. An empty write counts as done.
        m_Ok = m_Ok && (size == 0 || std::fwrite(bytes, 1, size, m_File) == size);
    }
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    void Write(const CString& text) {
        // The length is passed along, so a NUL inside the text does not end the output early.
        Write(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    }

private:
    std::FILE* m_File;
    bool m_Ok = true;
};

// -1 names the root.
void WriteReport(Output& out, RunJournal& report) {
    report.GetItem(-1).Refresh();
    for (const LogItem::Status minStatus : {LogItem::INFO, LogItem::WARNING, LogItem::FATAL}) {
        // A new string for each status, so that nothing carries over from the round before.
        CString text;
        report.GetItem(-1).GetTextForm(text, minStatus, 0);
        out.Write("--- text form, minimum " + std::to_string(minStatus) + "\n");
        out.Write(text);
    }
    RunJournal om;
    // The result is written as 1 or 0, and the OM version is dumped in either case, so builds that
    // fail differently show up too.
    const bool made = report.CreateOMVersion(om);
    CString omText;
    om.GetItem(-1).Refresh();
    om.GetItem(-1).GetTextForm(omText, LogItem::INFO, 0);
    out.Write("--- OM version " + std::to_string(made) + "\n");
    out.Write(omText);
    const _NET_RunJournal records(report);
    out.Write("--- records " + std::to_string(records.m_Success) + " " +
              std::to_string(records.m_ItemCount) + "\n");
    // The records go out as they lie in memory, so the comparison also takes in the size, order
    // and padding of their fields.
    out.Write(records.m_pItems,
              sizeof(_NET_LogItem) * static_cast<std::size_t>(records.m_ItemCount));
}

const unsigned kSeeds = 60;
// Seeds 1 to 12 also occur among the 60 of the outputs mode, with the same title and the same
// FillSeeded, so the journal of seed 5 belongs to the section "=== seed 5".
const unsigned kJournaledSeeds = 12;

// The report of `seed`, through the same operations in every build.
void FillSeeded(RunJournal& report, unsigned seed) {
    Draw draw(seed);
    // The first draw sets the length, 5 to 204 steps; the rest of the sequence drives the steps
    // themselves.
    Fill(report, draw, 5 + draw.Below(200));
}

void WriteTimes(Output& out, const RunJournal& report) {
    // Starts at -1 so that the root's times come first.
    for (int idx = -1; idx < report.GetItemCount(); ++idx) {
        const ItemTimes times = report.GetItemTimes(idx);
        out.Write(std::to_string(idx) + " " + std::to_string(times.begin_ns) + " " +
                  std::to_string(times.end_ns) + "\n");
    }
}

int WriteOutputs(const char* path) {
    Output out(path);
    if (!out.IsOpen()) {
        std::perror(path);
        return 1;
    }
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        RunJournal report("Report " + std::to_string(seed));
        FillSeeded(report, seed);
        out.Write("=== seed " + std::to_string(seed) + "\n");
        WriteReport(out, report);
    }
    return out.Ok() ? 0 : 1;
}

int WriteJournals(const std::string& folder) {
    for (unsigned seed = 1; seed <= kJournaledSeeds; ++seed) {
        RunJournal report("Report " + std::to_string(seed));
        // The journal starts before the report is filled and stops after the last Refresh, so it
        // is open during every operation.
        report.StartJournal(folder + "/seed-" + std::to_string(seed) + ".rj");
        FillSeeded(report, seed);
        report.GetItem(-1).Refresh();
        report.StopJournal();
    }
    return 0;
}

int WriteLoaded(const char* journal, const char* path, bool timed) {
    JournalLoadInfo info;
    // Loads before the output is opened, so a load that throws leaves an existing output file
    // untouched.
    RunJournal report = RunJournal::LoadJournal(journal, &info);
    Output out(path);
    if (!out.IsOpen()) {
        std::perror(path);
        return 1;
    }
    out.Write("--- load " + std::to_string(info.ended_cleanly) + " " +
              std::to_string(info.records) + " " + std::to_string(info.torn_bytes) + " " +
              std::to_string(info.damaged_offset) + " " + std::to_string(info.format_version) +
              " " + info.library_version + "\n");
    // Times come from when the journal was recorded, not from the seed, so they would set apart
    // journals of the same seed from two runs.
    if (timed) {
        out.Write("--- times from " + std::to_string(info.start_ns) + "\n");
        WriteTimes(out, report);
    }
    WriteReport(out, report);
    return out.Ok() ? 0 : 1;
}

} // namespace

// Exits with 0 on success, 1 when the work failed and 2 for wrong usage. A known mode with the
// wrong number of arguments falls through to the usage line.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "outputs" && argc == 3)
            return WriteOutputs(argv[2]);
        if (mode == "journals" && argc == 3)
            return WriteJournals(argv[2]);
        // A fifth argument must be exactly --untimed; anything else is refused rather than
        // ignored. Without it argc is 4, which asks for the times.
        if (mode == "load" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--untimed") == 0)))
            return WriteLoaded(argv[2], argv[3], argc == 4);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s outputs FILE | journals DIR | load JOURNAL FILE [--untimed]\n",
                 argv[0]);
    return 2;
}
