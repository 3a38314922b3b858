// Fuzz target: any bytes as a journal. The reader must not crash, hang or
// allocate without bound: it either refuses the file with JournalFormatError
// or gives a report. A report it gives is journaled again and read back,
// which must give the same report.
#include "FuzzCheck.h"
#include "JournalCheck.h"
#include "TempDir.h"
#include "report/detail/JournalLoad.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir dir;
    const char* bytes = reinterpret_cast<const char*>(data);
    for (const bool salvage : {false, true}) {
        JournalLoadInfo info;
        info.salvage = salvage;
        try {
            RunJournal report = ReadJournal(bytes, size, "input", &info);
            FUZZ_CHECK(info.records <= size / 9);
            FUZZ_CHECK(info.torn_bytes <= size);
            FUZZ_CHECK(info.damaged_offset < static_cast<std::int64_t>(size));
            FUZZ_CHECK(salvage || info.damaged_offset == -1);
            const std::string path = dir.File("again.rjl");
            std::remove(path.c_str());
            report.StartJournal(path);
            report.StopJournal();
            RunJournal again = RunJournal::LoadJournal(path);
            FUZZ_CHECK_NO_FAULT(JournalDifference(report, again));
        } catch (const JournalFormatError& e) {
            FUZZ_CHECK(!salvage || e.offset() < 64); // salvage stops at damage after the header
            FUZZ_CHECK(e.offset() >= 0 && e.offset() <= static_cast<std::int64_t>(size));
        }
    }
    return 0;
}
