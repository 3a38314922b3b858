// The few Windows type names that the library's interfaces use.
#pragma once

#include <cstdint>

typedef unsigned int UINT;
typedef int BOOL;
#define TRUE 1
typedef std::uint32_t DWORD;
typedef void* HINSTANCE;
