// Advice to the system about large blocks of memory.
#pragma once

#include <cstddef>

// Asks for the whole 2 MiB pages inside [begin, begin + bytes) to be backed
// by huge pages where the system grants them, so that a large array is
// faulted in once per 2 MiB instead of once per 4 KiB. Advice only: nothing
// changes for the caller, and nothing happens where huge pages are off.
void AdviseHugePages(const void* begin, std::size_t bytes);
