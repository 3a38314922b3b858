// RecordWriter: the journal file's framing, apart from what records mean
// (not installed).
//
// It writes the header, then appends records straight into the file's
// shared mapping: each is in the kernel's hands when the call that made it
// returns. A record becomes valid when its checksum is stored, last; the
// records of a group become valid together, when the checksum of the first
// of them is stored after the last. When the file cannot grow, or another
// process cuts it, the writer stops at its last whole record and keeps the
// error; every later call does nothing.
//
// The file's room is reserved ahead in steps that double up to 64 MiB; its
// pages are brought in a megabyte at a time just ahead of the records, so
// that no page the journal will not fill is dirtied beyond the last
// megabyte.
#pragma once

#include "journal/detail/JournalFormat.h"
#include "platform/detail/MappedFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace runjournal::journal {

class RecordWriter {
public:
    // `longFrom`: records whose kind and payload may take this many bytes
    // or more get the long frame. Tests lower it to reach the long frame
    // without writing gigabytes.
    static constexpr std::size_t kLongFromDefault = ::journal::kLongLength - 1;

    // Creates the file with its header, which names the journal's start
    // and the library's version. Throws std::filesystem::filesystem_error;
    // then no file is left.
    RecordWriter(const std::string& path, std::int64_t start_ns, const char* libraryVersion,
                 std::size_t longFrom = kLongFromDefault);
    ~RecordWriter(); // the end mark, the file cut after it, closed

    // Room for a record of up to `payload` bytes after its kind: where the
    // payload goes; null once the writer has stopped.
    char* Begin(std::size_t payload) noexcept;
    // Frames and seals the record that Begin() started and that ends at `end`.
    void Commit(::journal::Kind kind, char* end) noexcept;
    // A record with no payload.
    void WriteEmpty(::journal::Kind kind) noexcept;
    // The payload of the newest record, when it is of `kind` and nothing came
    // after it; to be changed in place and sealed again with Reseal().
    char* Newest(::journal::Kind kind) noexcept;
    void ResealNewest() noexcept;

    void BeginGroup() noexcept;
    void EndGroup() noexcept;

    void Sync() noexcept;
    std::error_code Error() const noexcept { return m_Error; }
    // Removes the file (the writer's construction could not be finished).
    void Discard(const std::string& path) noexcept;

private:
    void Fail(std::error_code error) noexcept;
    // Stores the checksum of the record at `offset`, unless it opens the
    // group being written: that one is stored when the group ends.
    void Seal(std::size_t offset) noexcept;
    std::size_t FrameSize(std::size_t offset) const noexcept;

    std::unique_ptr<MappedFile> m_File;
    std::size_t m_LongFrom;
    std::size_t m_End = ::journal::kHeaderSize;     // where the next record goes
    std::size_t m_DataEnd = ::journal::kHeaderSize; // the end of the newest record
    std::size_t m_Populated = 0;                    // pages before this offset are present
    std::size_t m_Open = 0;                         // offset of the record Begin() started
    bool m_OpenLong = false;                        // it has the long frame
    std::size_t m_Newest = 0;                       // offset of the newest record, 0 for none
    ::journal::Kind m_NewestKind = ::journal::END;
    int m_GroupDepth = 0;
    std::size_t m_GroupStart = 0; // offset of the group's first record
    std::error_code m_Error;
};

} // namespace runjournal::journal
