#include "platform/detail/MemoryAdvice.h"

// Windows has no advice that turns memory already allocated into large
// pages: those come only from VirtualAlloc with MEM_LARGE_PAGES and the
// SeLockMemoryPrivilege, which a host does not hold. The advice is taken as
// given and changes nothing, as on a Linux system with huge pages off.
void AdviseHugePages(const void*, std::size_t) {}
