// FileInput: a std::istream over a SequentialFile (not installed), for
// readers of outside files that take a stream (JSON). It opens what
// SequentialFile opens: a regular file, never waiting on a FIFO.
#pragma once

#include "platform/detail/SequentialFile.h"

#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace runjournal {

class FileInput : public std::istream {
public:
    // Throws std::filesystem::filesystem_error as SequentialFile does; a
    // read error later sets badbit.
    explicit FileInput(const std::string& path);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(const std::string& path) : m_File(path), m_Bytes(64 * 1024) {}

    protected:
        int_type underflow() override;

    private:
        SequentialFile m_File;
        std::vector<char> m_Bytes;
        std::uint64_t m_Offset = 0; // of the bytes after the buffer's
    };
    Buffer m_Buffer;
};

} // namespace runjournal
