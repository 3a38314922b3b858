#include "platform/detail/MappedFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(error, std::generic_category()));
}

// Asks for the pages of [data, data + bytes) to be made present and
// writable now, so that the writes that fill them take no page faults one
// by one. Advice only: older kernels refuse it and nothing changes.
void Prefault(char* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) / page * page;
    madvise(reinterpret_cast<void*>(begin), reinterpret_cast<std::uintptr_t>(data) + bytes - begin,
            MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace

MappedFile::MappedFile(const std::string& path, Access access, std::size_t size) {
    if (access == Access::CREATE_NEW) {
        m_Fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_Fd < 0)
            Fail("cannot create the journal", path, errno);
        const int error = size != 0 ? posix_fallocate(m_Fd, 0, static_cast<off_t>(size)) : 0;
        if (error != 0) {
            close(m_Fd);
            unlink(path.c_str());
            Fail("cannot reserve room for the journal", path, error);
        }
        m_Size = size;
    } else {
        m_Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_Fd < 0)
            Fail("cannot open the journal", path, errno);
        struct stat st;
        if (fstat(m_Fd, &st) != 0) {
            const int error = errno;
            close(m_Fd);
            Fail("cannot read the size of the journal", path, error);
        }
        m_Size = static_cast<std::size_t>(st.st_size);
    }
    // An empty file still gets a page, so that Data() is never null.
    m_Mapped = m_Size != 0 ? m_Size : static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const int protection = access == Access::CREATE_NEW ? PROT_READ | PROT_WRITE : PROT_READ;
    void* data = m_Size != 0
                     ? mmap(nullptr, m_Mapped, protection, MAP_SHARED, m_Fd, 0)
                     : mmap(nullptr, m_Mapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
        const int error = errno;
        close(m_Fd);
        if (access == Access::CREATE_NEW)
            unlink(path.c_str());
        Fail("cannot map the journal", path, error);
    }
    m_Data = static_cast<char*>(data);
    if (access == Access::CREATE_NEW)
        Prefault(m_Data, m_Size);
    else
        madvise(m_Data, m_Mapped, MADV_SEQUENTIAL);
}

MappedFile::~MappedFile() {
    Close(m_Size);
}

std::error_code MappedFile::Grow(std::size_t size) noexcept {
    if (m_Fd < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (size <= m_Size)
        return {};
    // The blocks first: a full disk or a size limit fails here, cleanly.
    if (const int error =
            posix_fallocate(m_Fd, static_cast<off_t>(m_Size), static_cast<off_t>(size - m_Size)))
        return std::error_code(error, std::generic_category());
    void* data = mremap(m_Data, m_Mapped, size, MREMAP_MAYMOVE);
    if (data == MAP_FAILED)
        return LastError(); // the file is longer now; the zeros past m_Size stay unused
    Prefault(static_cast<char*>(data) + m_Size, size - m_Size);
    m_Data = static_cast<char*>(data);
    m_Size = m_Mapped = size;
    return {};
}

std::error_code MappedFile::Sync() noexcept {
    if (m_Fd < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (m_Size != 0 && msync(m_Data, m_Size, MS_SYNC) != 0)
        return LastError();
    if (fdatasync(m_Fd) != 0)
        return LastError();
    return {};
}

std::error_code MappedFile::Close(std::size_t size) noexcept {
    if (m_Fd < 0)
        return {};
    std::error_code result;
    if (m_Data != nullptr && munmap(m_Data, m_Mapped) != 0)
        result = LastError();
    m_Data = nullptr;
    if (size < m_Size && ftruncate(m_Fd, static_cast<off_t>(size)) != 0 && !result)
        result = LastError();
    if (close(m_Fd) != 0 && !result)
        result = LastError();
    m_Fd = -1;
    m_Size = m_Mapped = 0;
    return result;
}
