// Fuzz target: any bytes as a journal file that a second thread cuts and
// extends again at random lengths while the reader reads it. The reader
// must never fault: it either refuses what it read with JournalFormatError
// or gives a report, whatever the file's length at each of its reads.
#include "FuzzCheck.h"
#include "JournalCheck.h"
#include "TempDir.h"

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir dir;
    if (size < 4)
        return 0;
    // The first four bytes seed the lengths; the rest is the file.
    const std::uint32_t seed =
        data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
    const char* bytes = reinterpret_cast<const char*>(data) + 4;
    const std::size_t length = size - 4;
    const std::string path = dir.File("shrinking.rjl");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(pwrite(fd, bytes, length, 0) == static_cast<ssize_t>(length));

    std::atomic<bool> done{false};
    std::thread changer([&] {
        std::minstd_rand random(seed);
        while (!done.load(std::memory_order_relaxed)) {
            const auto cut = static_cast<off_t>(random() % (length + 1));
            FUZZ_CHECK(ftruncate(fd, cut) == 0);
            std::this_thread::yield();
            FUZZ_CHECK(pwrite(fd, bytes + cut, length - static_cast<std::size_t>(cut), cut) ==
                       static_cast<ssize_t>(length - static_cast<std::size_t>(cut)));
        }
    });
    for (int round = 0; round < 4; ++round) {
        JournalLoadInfo info;
        info.salvage = round % 2 == 1;
        try {
            RunJournal report = RunJournal::LoadJournal(path, &info);
            FUZZ_CHECK(info.torn_bytes <= length);
            FUZZ_CHECK(info.damaged_offset < static_cast<std::int64_t>(length));
        } catch (const JournalFormatError& e) {
            FUZZ_CHECK(e.offset() >= 0 && e.offset() <= static_cast<std::int64_t>(length));
        }
    }
    done.store(true);
    changer.join();
    close(fd);
    return 0;
}
