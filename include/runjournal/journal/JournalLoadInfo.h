// What RunJournal::LoadJournal found in a journal, and the error it throws
// for a file it cannot read.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <stdexcept>
#include <string>

struct JournalLoadInfo {
    bool salvage = false;             // in: read up to the first damaged record instead of throwing
    bool ended_cleanly = false;       // the end mark was seen
    std::uint64_t records = 0;        // records read
    std::uint64_t torn_bytes = 0;     // bytes of a torn tail that were dropped
    std::int64_t damaged_offset = -1; // byte offset of the first damaged record, -1 for none
    std::uint32_t format_version = 0; // of the file read
    std::string library_version;      // of the library that wrote it, "1.0.0.0"
    std::int64_t start_ns = 0;        // when the journal was started
};

// A file that is not a journal, of a format too new to read, or damaged
// before its end. what() names the path, the offset and the fault.
class RJ_API JournalFormatError : public std::runtime_error {
public:
    JournalFormatError(const std::string& path, std::int64_t offset, const std::string& fault);
    const std::string& path() const noexcept { return m_Path; }
    std::int64_t offset() const noexcept { return m_Offset; } // of the fault in the file
    const std::string& fault() const noexcept { return m_Fault; }

private:
    std::string m_Path;
    std::int64_t m_Offset;
    std::string m_Fault;
};
