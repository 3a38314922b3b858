// The errno value of a Windows error of the file calls, where one means the
// same, as the Linux forms give them; other errors as Windows codes (not
// installed).
#pragma once

#include "platform/windows/WindowsApi.h"

#include <cerrno>
#include <system_error>

inline std::error_code FileErrorCode(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return std::error_code(EEXIST, std::generic_category());
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::error_code(ENOENT, std::generic_category());
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return std::error_code(EACCES, std::generic_category());
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::error_code(ENOSPC, std::generic_category());
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return std::error_code(ENOMEM, std::generic_category());
    default:
        return std::error_code(static_cast<int>(error), std::system_category());
    }
}
