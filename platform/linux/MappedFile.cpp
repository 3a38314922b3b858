#include "platform/detail/MappedFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

std::error_code ErrorOf(int error) {
    return std::error_code(error, std::generic_category());
}

[[noreturn]] void Fail(const char* what, const std::string& path, std::error_code error) {
    throw std::filesystem::filesystem_error(what, path, error);
}

std::size_t PageSize() {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// The largest file the process may write (RLIMIT_FSIZE), or SIZE_MAX. A
// write or an allocation beyond it raises SIGXFSZ, which kills the process
// unless it is caught; so the limit is checked before the file grows.
std::size_t SizeLimit() {
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= SIZE_MAX)
        return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

// Reserves the blocks of [from, to): a full disk fails here, cleanly.
int Reserve(int fd, std::size_t from, std::size_t to) {
    int error = posix_fallocate(fd, static_cast<off_t>(from), static_cast<off_t>(to - from));
    if (error == EINTR)
        error = posix_fallocate(fd, static_cast<off_t>(from), static_cast<off_t>(to - from));
    return error;
}

// ---- Mappings guarded against a file cut below them ----
//
// A write into a shared mapping past the end of its file raises SIGBUS. The
// handler looks the address up among the writers' mappings; for one of
// them it puts a private page of zeros in the place of the page that has no
// file below it, so the write completes into memory, and marks the mapping
// cut. Any other SIGBUS goes to the handler that was there before, or takes
// its default action.
// A slot of its own cache line: one journal's writer reads its slot on
// every record, and another's writes its own when its file grows.
struct alignas(64) GuardSlot {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> cut{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free, "read in a signal handler");

constexpr int kGuardSlots = 64;
GuardSlot g_Guards[kGuardSlots];
struct sigaction g_PreviousBusAction;
std::size_t g_PageSize = 0;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_Guards) {
        if (!slot.used.load(std::memory_order_acquire) ||
            address < slot.begin.load(std::memory_order_relaxed) ||
            address >= slot.end.load(std::memory_order_relaxed))
            continue;
        void* page = reinterpret_cast<void*>(address / g_PageSize * g_PageSize);
        if (mmap(page, g_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) != MAP_FAILED) {
            slot.cut.store(true, std::memory_order_relaxed);
            return;
        }
        break;
    }
    const struct sigaction& previous = g_PreviousBusAction;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
    } else if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
               previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // The faulting access runs again and now takes the default action.
        std::signal(SIGBUS, SIG_DFL);
    }
}

void InstallBusHandler() {
    static const bool installed = [] {
        g_PageSize = PageSize();
        struct sigaction action = {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &g_PreviousBusAction) == 0;
    }();
    (void)installed;
}

// A free slot for a mapping, or -1 when all are taken (the mapping then goes
// unguarded).
int TakeGuard() {
    InstallBusHandler();
    for (int i = 0; i < kGuardSlots; ++i) {
        bool expected = false;
        if (g_Guards[i].used.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            g_Guards[i].cut.store(false, std::memory_order_relaxed);
            return i;
        }
    }
    return -1;
}

void SetGuard(int slot, const char* data, std::size_t size) {
    if (slot < 0)
        return;
    g_Guards[slot].begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_relaxed);
    g_Guards[slot].end.store(reinterpret_cast<std::uintptr_t>(data) + size,
                             std::memory_order_release);
}

void ReleaseGuard(int slot) {
    if (slot < 0)
        return;
    g_Guards[slot].begin.store(0, std::memory_order_relaxed);
    g_Guards[slot].end.store(0, std::memory_order_relaxed);
    g_Guards[slot].used.store(false, std::memory_order_release);
}

// The address range a journal's mapping may grow into without moving: a
// mapping that moves (mremap) leaves a reader of the old addresses on
// another thread with nothing, and tools that track memory lose its
// history. Address space only: nothing is committed.
#if UINTPTR_MAX > 0xffffffffu
const std::size_t kReservation = std::size_t(64) << 30;
#else
const std::size_t kReservation = 0; // too little address space; the mapping moves as it grows
#endif

// The page cache may hold a file in folios of up to this size (a huge
// page), where the file system offers large folios.
const std::size_t kLargeFolio = std::size_t(2) << 20;

char* AlignUp(char* at, std::size_t alignment) {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    return at + ((alignment - address % alignment) % alignment);
}

// Asks for the mapped file to be held in the page cache in large folios.
// The records then fill a fresh part of the cache, and take its faults
// (the allocation, the zeroing, the file system's page_mkwrite) once per
// large folio instead of once per 4 KiB page; several journals written at
// once then meet far less often on the system's shared locks. The records'
// end then dirties at most the folio it lies in beyond the populated step.
// Advice only.
void AdviseLargeFolios(char* begin, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const std::size_t page = PageSize();
    char* const first = begin - reinterpret_cast<std::uintptr_t>(begin) % page;
    madvise(first, bytes + static_cast<std::size_t>(begin - first), MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

// A name for the file while it is being made: beside the path, so that the
// link to the path stays on one file system.
std::string TemporaryName(const std::string& path, unsigned attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(getpid()), attempt);
    return path + suffix;
}

// Gives the file made under `temporary` the name `path`, which must not
// exist. A hard link fails when the path exists; file systems without hard
// links get a rename that refuses to replace.
int Publish(const std::string& temporary, const std::string& path) {
    if (link(temporary.c_str(), path.c_str()) == 0) {
        unlink(temporary.c_str());
        return 0;
    }
    const int error = errno;
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != ENOSYS)
        return error;
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
#else
    return error;
#endif
}

} // namespace

MappedFile::MappedFile(const std::string& path, const char* header, std::size_t headerSize,
                       std::size_t size) {
    if (size > SizeLimit())
        Fail("cannot reserve room for the journal", path, ErrorOf(EFBIG));
    // The path must not exist; it is tested again, atomically, when the
    // finished file is linked to it.
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0)
        Fail("cannot create the journal", path, ErrorOf(EEXIST));
    std::string temporary;
    for (unsigned attempt = 0; m_Fd < 0; ++attempt) {
        temporary = TemporaryName(path, attempt);
        m_Fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (m_Fd < 0 && (errno != EEXIST || attempt >= 100))
            Fail("cannot create the journal", path, LastError());
    }
    const auto fail = [&](const char* what, int error) {
        if (m_Data != nullptr)
            munmap(m_Data, m_Reserved != 0 ? m_Reserved : m_Size);
        close(m_Fd);
        unlink(temporary.c_str());
        Fail(what, path, ErrorOf(error));
    };
    if (const int error = Reserve(m_Fd, 0, size))
        fail("cannot reserve room for the journal", error);
    m_Size = size;
    for (std::size_t done = 0; done < headerSize;) {
        const ssize_t wrote =
            pwrite(m_Fd, header + done, headerSize - done, static_cast<off_t>(done));
        if (wrote < 0 && errno != EINTR)
            fail("cannot write the journal", errno);
        if (wrote > 0)
            done += static_cast<std::size_t>(wrote);
    }
    void* data = MAP_FAILED;
    if (kReservation > m_Size) {
        void* range = mmap(nullptr, kReservation + kLargeFolio, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range != MAP_FAILED) {
            // The file starts on a large folio's boundary, so that the
            // system can map each of them whole.
            char* const begin = AlignUp(static_cast<char*>(range), kLargeFolio);
            char* const end = static_cast<char*>(range) + kReservation + kLargeFolio;
            if (begin != range)
                munmap(range, static_cast<std::size_t>(begin - static_cast<char*>(range)));
            if (end != begin + kReservation)
                munmap(begin + kReservation, static_cast<std::size_t>(end - begin) - kReservation);
            data = mmap(begin, m_Size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, m_Fd, 0);
            if (data == MAP_FAILED)
                munmap(begin, kReservation);
            else
                m_Reserved = kReservation;
        }
    }
    if (data == MAP_FAILED)
        data = mmap(nullptr, m_Size, PROT_READ | PROT_WRITE, MAP_SHARED, m_Fd, 0);
    if (data == MAP_FAILED)
        fail("cannot map the journal", errno);
    m_Data = static_cast<char*>(data);
    AdviseLargeFolios(m_Data, m_Size);
    // Readers test this lock to tell a journal still written from one whose
    // writer is gone; a file system without locks only loses that answer.
    flock(m_Fd, LOCK_EX | LOCK_NB);
    if (const int error = Publish(temporary, path))
        fail("cannot create the journal", error);
    m_Guard = TakeGuard();
    SetGuard(m_Guard, m_Data, m_Size);
}

MappedFile::~MappedFile() {
    Close(m_Size);
}

std::error_code MappedFile::Grow(std::size_t needed, std::size_t wanted) noexcept {
    if (m_Fd < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (needed <= m_Size)
        return {};
    const std::size_t limit = SizeLimit();
    if (needed > limit)
        return ErrorOf(EFBIG);
    std::size_t size = wanted < needed ? needed : wanted > limit ? limit : wanted;
    // The blocks first: a full disk fails here, cleanly. A large step that
    // does not fit may still leave room for what is needed now.
    int error = Reserve(m_Fd, m_Size, size);
    if (error == ENOSPC && size > needed) {
        size = needed;
        error = Reserve(m_Fd, m_Size, size);
    }
    if (error != 0)
        return ErrorOf(error);
    void* data = MAP_FAILED;
    if (size <= m_Reserved) {
        // The new part of the file goes right after the old one, in place;
        // from the page that holds the old end, for the old size need not
        // fill its last page.
        const std::size_t from = m_Size / PageSize() * PageSize();
        data = mmap(m_Data + from, size - from, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
                    m_Fd, static_cast<off_t>(from));
        if (data == MAP_FAILED)
            return LastError(); // the file is longer now; the zeros past m_Size stay unused
        AdviseLargeFolios(m_Data + from, size - from);
        data = m_Data;
    } else {
        if (m_Reserved != 0) {
            // Outgrown: the part of the range that is not mapped goes, and the
            // mapping moves from now on.
            const std::size_t mapped = (m_Size + PageSize() - 1) / PageSize() * PageSize();
            munmap(m_Data + mapped, m_Reserved - mapped);
            m_Reserved = 0;
        }
        data = mremap(m_Data, m_Size, size, MREMAP_MAYMOVE);
        if (data == MAP_FAILED)
            return LastError(); // the file is longer now; the zeros past m_Size stay unused
        AdviseLargeFolios(static_cast<char*>(data), size);
    }
    m_Data = static_cast<char*>(data);
    m_Size = size;
    SetGuard(m_Guard, m_Data, m_Size);
    return {};
}

void MappedFile::Populate(std::size_t offset, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    if (m_Data == nullptr || offset >= m_Size)
        return;
    if (bytes > m_Size - offset)
        bytes = m_Size - offset;
    const std::size_t page = PageSize();
    const std::size_t begin = offset / page * page;
    madvise(m_Data + begin, offset + bytes - begin, MADV_POPULATE_WRITE);
#else
    (void)offset;
    (void)bytes;
#endif
}

bool MappedFile::WasCut() const noexcept {
    return m_Guard >= 0 && g_Guards[m_Guard].cut.load(std::memory_order_relaxed);
}

std::error_code MappedFile::Sync() noexcept {
    if (m_Fd < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (msync(m_Data, m_Size, MS_SYNC) != 0)
        return LastError();
    if (fdatasync(m_Fd) != 0)
        return LastError();
    return {};
}

std::error_code MappedFile::Close(std::size_t size) noexcept {
    if (m_Fd < 0)
        return {};
    std::error_code result;
    const bool cut = WasCut();
    if (m_Data != nullptr && munmap(m_Data, m_Reserved != 0 ? m_Reserved : m_Size) != 0)
        result = LastError();
    m_Data = nullptr;
    m_Reserved = 0;
    ReleaseGuard(m_Guard);
    m_Guard = -1;
    if (!cut && size < m_Size && ftruncate(m_Fd, static_cast<off_t>(size)) != 0 && !result)
        result = LastError();
    if (close(m_Fd) != 0 && !result)
        result = LastError();
    m_Fd = -1;
    m_Size = 0;
    return result;
}
