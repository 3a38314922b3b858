/*
 * Opens a path and holds the handle for the object's lifetime, shared for reading only, so that
 * meanwhile the file cannot be opened for writing or deleted. A failed open leaves the Windows
 * error in m_OpenError.
 */
#include "platform/detail/LibraryFile.h"

#include "platform/windows/WindowsApi.h"

LibraryFile::LibraryFile(const char* path) : m_Handle(INVALID_HANDLE_VALUE), m_Path(path) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder already fails to open here.
    m_Handle = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_Handle == INVALID_HANDLE_VALUE) {
        m_OpenError = ::GetLastError();
        return;
    }
    // A pipe, a console or another device is no library file.
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(m_Handle) == FILE_TYPE_DISK &&
        ::GetFileInformationByHandle(m_Handle, &information))
        m_IsRegular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

LibraryFile::~LibraryFile() {
    if (m_Handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_Handle);
}
