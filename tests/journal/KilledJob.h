// The check the Linux and the Windows crash tests share: a host running a
// seeded random job into its journal is killed at a random moment, and the
// journal loads into the report as it was after the last call that returned,
// or after the one in flight.
#pragma once

#include "JournalCheck.h"
#include "RandomReport.h"
#include "TempDir.h"

#include "journal/JournalLoadInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

// "" when the journal at `path`, of a job killed after it acknowledged step
// `acknowledged` of `steps`, holds the job's report after that step or the
// next; else what differs.
inline std::string KilledJobDifference(const std::string& path, unsigned seed, int acknowledged,
                                       int steps) {
    JournalLoadInfo info;
    RunJournal loaded = RunJournal::LoadJournal(path, &info);
    if (info.ended_cleanly)
        return "the journal of a killed job ends cleanly";
    if (info.damaged_offset != -1)
        return "the journal is damaged at offset " + std::to_string(info.damaged_offset);
    // The same job again, to the acknowledged step and one more.
    RunJournal reference("job");
    RandomReport job(seed);
    for (int i = 0; i <= acknowledged; ++i)
        job.Step(reference);
    std::string difference = JournalDifference(reference, loaded, false);
    if (!difference.empty() && acknowledged + 1 < steps) {
        job.Step(reference);
        difference = JournalDifference(reference, loaded, false);
    }
    return difference.empty()
               ? difference
               : "acknowledged step " + std::to_string(acknowledged) + ": " + difference;
}

// Runs `runs` jobs, seeds `firstSeed` on, each in a child process of the
// platform's own (`Child(journal, seed, steps)` starts it; `Started()`;
// `Next(step)` reads the next step it acknowledged, false at the end; `Kill()`
// kills it, true when it was still running), kills each at a random step
// after a random while, and checks its journal.
template <class Child> void KillJobsAtRandom(unsigned firstSeed, int runs, int steps) {
    std::mt19937 random(20261218);
    for (int run = 0; run < runs; ++run) {
        const unsigned seed = firstSeed + static_cast<unsigned>(run);
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        const std::string path = dir.File("job.rjl");
        int acknowledged = -1;
        {
            Child child(path, seed, steps);
            ASSERT_TRUE(child.Started());
            const int target = std::uniform_int_distribution<int>(0, steps - 1)(random);
            int step = -1;
            while (acknowledged < target && child.Next(step))
                acknowledged = step;
            const auto spin =
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random));
            for (const auto until = std::chrono::steady_clock::now() + spin;
                 std::chrono::steady_clock::now() < until;) {
            }
            ASSERT_TRUE(child.Kill()) << "the child ended by itself";
            while (child.Next(step))
                acknowledged = step;
        }
        ASSERT_EQ("", KilledJobDifference(path, seed, acknowledged, steps));
    }
}
