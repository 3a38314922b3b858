// An output stream onto a C stdio stream, for the writers behind the C
// interface (not installed).
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>

class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(std::FILE* file) : m_File(file) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return static_cast<std::streamsize>(
            std::fwrite(text, 1, static_cast<std::size_t>(count), m_File));
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        return std::fputc(c, m_File) == EOF ? traits_type::eof() : c;
    }
    int sync() override { return std::fflush(m_File) == 0 ? 0 : -1; }

private:
    std::FILE* m_File;
};

// A std::ostream that writes through to `file`; flushing it flushes the file.
class FileStream : public std::ostream {
public:
    explicit FileStream(std::FILE* file) : std::ostream(nullptr), m_Buffer(file) {
        rdbuf(&m_Buffer);
    }

private:
    FileBuffer m_Buffer;
};
