/*
 * Learns whether a journal's writer is alive by requesting, without waiting, a shared lock that
 * the writer's own lock would block.
 */
#include "tools/rj/WriterProbe.h"

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

JournalWriterState ProbeWriter(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return JournalWriterState::UNKNOWN;
#else
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return JournalWriterState::UNKNOWN;
    JournalWriterState state = JournalWriterState::UNKNOWN;
    // Shared, so that simultaneous probes don't mistake each other for the writer.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        state = JournalWriterState::GONE;
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        state = JournalWriterState::ALIVE;
    }
    ::close(fd);
    return state;
#endif
}
