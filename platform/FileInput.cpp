#include "platform/detail/FileInput.h"

namespace runjournal {

FileInput::FileInput(const std::string& path) : std::istream(nullptr), m_Buffer(path) {
    rdbuf(&m_Buffer);
}

FileInput::Buffer::int_type FileInput::Buffer::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // A read error throws; the stream turns it into badbit.
    const std::size_t got = m_File.ReadAt(m_Offset, m_Bytes.data(), m_Bytes.size());
    m_Offset += got;
    if (got == 0)
        return traits_type::eof();
    setg(m_Bytes.data(), m_Bytes.data(), m_Bytes.data() + got);
    return traits_type::to_int_type(*gptr());
}

} // namespace runjournal
