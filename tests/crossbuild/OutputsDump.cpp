// Writes what the library makes of a fixed set of seeded random reports, byte
// for byte, to the file named by its argument: each report's text form at
// every minimum status, its OM version's text form and its export records.
// The Linux and the Windows build of this program must write the same bytes.
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

// Draws from the generator's raw output only: the same on every platform.
class Draw {
public:
    explicit Draw(unsigned seed) : m_Random(seed) {}
    int Below(int n) { return static_cast<int>(m_Random() % static_cast<std::uint32_t>(n)); }

    std::string Name() {
        static const char* const names[] = {
            "Front", "front", "Sleeve", "batch1", "x", "", "Grading done", "Schnittteil \xc3\xa4"};
        std::string name = names[Below(8)];
        if (Below(8) == 0)
            name += std::string(static_cast<std::size_t>(Below(30)), 'n'); // may be over-long
        if (Below(12) == 0)
            name += std::string(1, '\0') + "tail"; // a NUL inside
        return name;
    }

private:
    std::mt19937 m_Random;
};

void Fill(RunJournal& report, Draw& draw, int steps) {
    for (int step = 0; step < steps; ++step) {
        const auto type = static_cast<LogItem::Type>(draw.Below(13));
        const auto status = static_cast<LogItem::Status>(draw.Below(3));
        const auto saved = static_cast<LogItem::Saved>(draw.Below(3));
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
    explicit Output(const char* path) : m_File(std::fopen(path, "wb")) {}
    ~Output() {
        if (m_File != nullptr)
            std::fclose(m_File);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool IsOpen() const { return m_File != nullptr; }
    bool Ok() const { return m_Ok; }
    void Write(const void* bytes, std::size_t size) {
        m_Ok = m_Ok && (size == 0 || std::fwrite(bytes, 1, size, m_File) == size);
    }
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    void Write(const CString& text) {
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
        CString text;
        report.GetItem(-1).GetTextForm(text, minStatus, 0);
        out.Write("--- text form, minimum " + std::to_string(minStatus) + "\n");
        out.Write(text);
    }
    RunJournal om;
    const bool made = report.CreateOMVersion(om);
    CString omText;
    om.GetItem(-1).Refresh();
    om.GetItem(-1).GetTextForm(omText, LogItem::INFO, 0);
    out.Write("--- OM version " + std::to_string(made) + "\n");
    out.Write(omText);
    const _NET_RunJournal records(report);
    out.Write("--- records " + std::to_string(records.m_Success) + " " +
              std::to_string(records.m_ItemCount) + "\n");
    out.Write(records.m_pItems,
              sizeof(_NET_LogItem) * static_cast<std::size_t>(records.m_ItemCount));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FILE\n", argv[0]);
        return 2;
    }
    Output out(argv[1]);
    if (!out.IsOpen()) {
        std::perror(argv[1]);
        return 1;
    }
    for (unsigned seed = 1; seed <= 60; ++seed) {
        Draw draw(seed);
        RunJournal report("Report " + std::to_string(seed));
        Fill(report, draw, 5 + draw.Below(200));
        out.Write("=== seed " + std::to_string(seed) + "\n");
        WriteReport(out, report);
    }
    if (!out.Ok()) {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
