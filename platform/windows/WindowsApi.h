// <windows.h> for the files of the Windows layer, without the parts the
// library has no use for and without the min and max macros.
//
// Include it only in files that do not include platform/CString.h: its
// LoadString and FormatMessage macros would rename CString's members.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
