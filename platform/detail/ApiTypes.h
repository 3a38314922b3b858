// The few Windows type names that the library's interfaces use. On Windows
// they are the very types of <windows.h>, declared here without it, so that
// a file of the Windows layer may include both; elsewhere the layer's own.
#pragma once

#include <cstdint>

typedef unsigned int UINT;
typedef int BOOL;
#define TRUE 1
#if defined(_WIN32)
typedef unsigned long DWORD;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
#else
typedef std::uint32_t DWORD;
typedef void* HINSTANCE;
#endif
