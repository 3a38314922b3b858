/*
 * Sends a command's output to standard output, or replaces a file by way of a temporary one. For a
 * file, WriteOutput first refuses an output that is also an input; WriteFile then runs the writer
 * on a stream whose DescriptorBuffer fills a temporary file beside the target. Mode, sync and
 * close come before the rename, so the target is replaced only after they have succeeded. The
 * first error met on the way stops the later steps and is the one reported.
 */
#include "tools/rj/OutputFile.h"

#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#endif

namespace {

// A stream buffer onto a file descriptor, keeping the errno of the first
// failed write.
class DescriptorBuffer : public std::streambuf {
public:
    // The buffer has no flushing destructor, so the stream must be flushed before it goes out of
    // scope.
    explicit DescriptorBuffer(int fd) : m_Fd(fd) { setp(m_Buffer, m_Buffer + sizeof m_Buffer); }
    int Error() const { return m_Error; }
    bool Drain() { return sync() == 0; }

protected:
    // Called when the buffer is full. Draining resets the put pointers, which makes room for `c`;
    // an eof argument only drains.
    int_type overflow(int_type c) override {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Repeats until all is written, as write may take fewer bytes than asked: 40 of 100 leaves 60
    // for the next round. An interrupted call is tried again, and a result of 0 becomes EIO since
    // errno says nothing then.
    int sync() override {
        for (const char* at = pbase(); at < pptr();) {
            const auto n = ::write(m_Fd, at, static_cast<unsigned>(pptr() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (m_Error == 0)
                    m_Error = n < 0 ? errno : EIO;
                return -1;
            }
            at += n;
        }
        setp(m_Buffer, m_Buffer + sizeof m_Buffer);
        return 0;
    }

private:
    int m_Fd;
    int m_Error = 0;
    char m_Buffer[1 << 16];
};

// The mode a new file gets (0666 less the umask), or the replaced file's
// (not that of a file a link at the path points to).
int ModeFor(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return 0666;
#else
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return static_cast<int>(existing.st_mode & 07777);
    // The umask can only be read by setting it, so it is 0 for a moment for the whole process. A
    // mask of 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<int>(0666 & ~mask);
#endif
}

int SyncFile(int fd) {
#if defined(_WIN32)
    return _commit(fd);
#else
    return ::fsync(fd);
#endif
}

int ReplaceFile(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return error ? error.value() : 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#endif
}

void WriteFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // "out/a.json" gives "out/.a.json.rj-XXXXXX", whose X's mkstemp fills in place. The same
    // folder keeps both names on one file system, which rename needs.
    std::string temporary = (folder / ("." + target.filename().string() + ".rj-XXXXXX")).string();
    const int mode = ModeFor(path);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        FailWithReason(path, "cannot create a file in its folder", errno, EXIT_UNREADABLE);
    // Everything after this point removes the temporary file on failure.
    int error = 0;
    const char* failed = "cannot write";
    {
        DescriptorBuffer buffer(fd);
        std::ostream out(&buffer);
        try {
            write(out);
            out.flush();
        } catch (const std::ios_base::failure&) {
        }
        // The descriptor's own errno tells more than the stream state. EIO stands in when the
        // stream failed without a failed write.
        error = buffer.Error();
        if (error == 0 && !out)
            error = EIO;
    }
#if !defined(_WIN32)
    if (error == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        error = errno;
#else
    (void)mode;
#endif
    if (error == 0 && SyncFile(fd) != 0)
        error = errno;
    // Closes even after an error, but lets the earlier error stand.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        error = ReplaceFile(temporary, path);
        failed = "cannot replace";
    }
    if (error != 0) {
        std::remove(temporary.c_str());
        FailWithReason(path, failed, error, EXIT_UNREADABLE);
    }
}

} // namespace

// With the error_code form, an output that does not exist yet compares as not equivalent and
// passes.
void RefuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        std::error_code error;
        if (std::filesystem::equivalent(input, output, error))
            Fail(output, "is the input file " + input + "; name another output with -o",
                 EXIT_USAGE);
    }
}

void WriteOutput(const std::string& path, const std::function<void(std::ostream&)>& write,
                 const std::vector<std::string>& inputs) {
    if (path.empty() || path == "-") {
        try {
            write(std::cout);
            std::cout.flush();
        } catch (const std::ios_base::failure&) {
        }
        if (!std::cout)
            Fail("standard output", "cannot write", EXIT_UNREADABLE);
        return;
    }
    RefuseInputAsOutput(path, inputs);
    WriteFile(path, write);
}
