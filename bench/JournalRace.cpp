#include "bench/JournalRace.h"

#include "platform/detail/WallClock.h"
#include "report/RunJournal.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

// A directory of the benchmark's own, removed with what it holds.
struct BenchDir {
    std::string path;
    BenchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "rj-journal-race-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path = pattern;
    }
    ~BenchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "race: %s\n", what);
        std::exit(1);
    }
}

std::size_t TextBytes(const std::vector<JobStep>& script) {
    std::size_t bytes = 0;
    for (const JobStep& step : script) {
        if (step.kind != JobStep::CLOSE)
            bytes += step.text.size();
    }
    return bytes;
}

} // namespace

struct JournaledLogging::State {
    const std::vector<JobStep>& script;
    int messages;
    BenchDir dir;
    std::string path = dir.path + "/logging.rjl";
    std::optional<RunJournal> report;
    std::uintmax_t journalBytes = 0;
};

JournaledLogging::JournaledLogging(const std::vector<JobStep>& script, int messages)
    : m_State(new State{script, messages}) {}

JournaledLogging::~JournaledLogging() = default;

Contender JournaledLogging::Make() {
    State& s = *m_State;
    return {"RunJournal with a journal",
            [&s] {
                std::filesystem::remove(s.path);
                s.report.emplace("Nightly job");
                s.report->StartJournal(s.path);
            },
            [&s] { Replay(s.script, *s.report); },
            [&s] {
                Check(s.report->GetItemCount() == s.messages && !s.report->JournalError(),
                      "the journaled report recorded another number of items");
                s.report->StopJournal();
                s.journalBytes = std::filesystem::file_size(s.path);
                s.report.reset();
            }};
}

std::string JournaledLogging::SizeJson() const {
    return "\"journal_bytes\": " + std::to_string(m_State->journalBytes) +
           ", \"text_bytes\": " + std::to_string(TextBytes(m_State->script));
}

void RaceJournal(int items, int rounds) {
    BenchDir dir;
    const std::string path = dir.path + "/load.rjl";
    {
        RunJournal report("Nightly job");
        report.StartJournal(path);
        Replay(MakeJobScript(items, TextLength::TYPICAL), report);
    }
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    std::optional<RunJournal> loaded;
    std::unique_ptr<char[]> bytes;
    volatile std::int64_t sink = 0;
    const int readings = 10000000;
    const std::vector<Contender> contenders = {
        {"LoadJournal", nullptr, [&] { loaded.emplace(RunJournal::LoadJournal(path)); },
         [&] {
             Check(loaded->GetItemCount() == items, "the loaded report holds other items");
             loaded.reset();
         }},
        {"read bytes", nullptr,
         [&] {
             bytes.reset(new char[size]);
             const int fd = open(path.c_str(), O_RDONLY);
             std::size_t done = 0;
             for (ssize_t got = 1; done < size && got > 0; done += static_cast<std::size_t>(got))
                 got = read(fd, bytes.get() + done, size - done);
             close(fd);
             Check(done >= size, "the journal could not be read");
         },
         [&] { bytes.reset(); }},
        {"item clock", nullptr,
         [&] {
             for (int i = 0; i < readings; ++i)
                 sink = sink + WallClockNow();
         },
         nullptr},
        {"clock_gettime", nullptr,
         [&] {
             for (int i = 0; i < readings; ++i)
                 sink = sink + wallclock::SystemNow();
         },
         nullptr},
    };
    const RoundTimes times = RunPaired(contenders, rounds);
    std::printf("{\"items\": %d, \"file_bytes\": %zu, \"clock_readings\": %d, ", items, size,
                readings);
    PrintTimes(times);
    std::printf("}");
}
