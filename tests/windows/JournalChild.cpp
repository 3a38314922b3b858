// The host that the Windows crash test kills: it runs a seeded random job
// into a journal and writes the number of each step it finished to standard
// output, then waits to be killed.
//   windows_journal_child JOURNAL SEED STEPS
#include "RandomReport.h"

#include "platform/windows/WindowsApi.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const int steps = std::atoi(argv[3]);
    RunJournal report("job");
    report.StartJournal(argv[1]);
    RandomReport job(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    const HANDLE ack = GetStdHandle(STD_OUTPUT_HANDLE);
    for (int step = 0; step < steps; ++step) {
        job.Step(report);
        DWORD written = 0;
        if (!WriteFile(ack, &step, sizeof step, &written, nullptr) || written != sizeof step)
            return 3;
    }
    Sleep(INFINITE);
    return 0;
}
