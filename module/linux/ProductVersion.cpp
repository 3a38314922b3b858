#include "module/detail/ProductVersion.h"

#include "platform/detail/ElfVersionNote.h"

namespace {

// The bytes of an open library file, read with pread: nothing is mapped, so
// a file cut short while it is read gives a failed read, not a fault.
class LibraryFileBytes : public ElfByteSource {
public:
    explicit LibraryFileBytes(const LibraryFile& file) : m_File(file) {}
    std::uint64_t Size() const override { return m_File.Size(); }
    bool Read(std::uint64_t offset, std::size_t length, unsigned char* out) const override {
        return m_File.Read(offset, length, out);
    }

private:
    const LibraryFile& m_File;
};

} // namespace

bool GetProductVersion(const LibraryFile& file, DWORD& versionLS, DWORD& versionMS) {
    if (!file.IsRegular())
        return false;
    return ReadElfVersionNote(LibraryFileBytes(file), versionLS, versionMS);
}
