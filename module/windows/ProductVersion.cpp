// The product version of a file from its VS_VERSIONINFO resource.
#include "module/detail/ProductVersion.h"

#include "platform/windows/WindowsApi.h"

namespace {

// The fixed file information of the version resource in `info`.
bool ReadFixedFileInfo(const void* info, DWORD& versionLS, DWORD& versionMS) {
    void* value = nullptr;
    UINT length = 0;
    char root[] = "\\";
    if (!::VerQueryValueA(info, root, &value, &length) || value == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    if (fixed->dwSignature != VS_FFI_SIGNATURE)
        return false;
    versionLS = fixed->dwProductVersionLS;
    versionMS = fixed->dwProductVersionMS;
    return true;
}

} // namespace

bool GetProductVersion(const LibraryFile& file, DWORD& versionLS, DWORD& versionMS) {
    // The open file keeps its path naming it while the version is read.
    if (!file.IsRegular())
        return false;
    const char* path = file.Path();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return false;
    // A movable block, locked while it is read and released on every path.
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr)
        return false;
    bool found = false;
    if (void* info = ::GlobalLock(block)) {
        found = ::GetFileVersionInfoA(path, 0, size, info) &&
                ReadFixedFileInfo(info, versionLS, versionMS);
        ::GlobalUnlock(block);
    }
    ::GlobalFree(block);
    return found;
}
