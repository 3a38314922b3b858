/*
 * Replaces the global operator new and delete so that a chosen allocation can be made to fail. The
 * new forms go through Allocate or AllocateAligned, which ask ShouldFail before touching the heap;
 * the throwing forms then pass the result through OrThrow, the nothrow forms return it as it is.
 * The countdown is shared by the threads, while the switch that makes a thread take part in it is
 * its own.
 */
#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_Remaining{0}; // counted allocations until the failing one; 0: none fails
std::atomic<bool> g_Fired{false};
thread_local bool t_Counting = false;

bool ShouldFail() {
    if (!t_Counting)
        return false;
    long remaining = g_Remaining.load();
    // A failed exchange reloads remaining, so the loop retries with the current count and never
    // takes it below zero. Afterwards remaining holds the value before the decrement: armed with
    // 3, three calls see 3, 2 and 1, and only the one that took 1 fails, even when threads
    // compete.
    while (remaining > 0 && !g_Remaining.compare_exchange_weak(remaining, remaining - 1)) {
    }
    if (remaining != 1)
        return false;
    g_Fired = true;
    return true;
}

void* Allocate(std::size_t size) noexcept {
    // malloc(0) may return null, which OrThrow would turn into std::bad_alloc, so an empty request
    // takes one byte.
    return ShouldFail() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (ShouldFail())
        return nullptr;
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* p = nullptr;
    // posix_memalign rejects alignments below the size of a pointer, so with 8-byte pointers a
    // request for 4 is raised to 8.
    return posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align,
                          size == 0 ? 1 : size) == 0
               ? p
               : nullptr;
}

void* OrThrow(void* p) {
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

void FailAllocationNumber(long k) {
    // Cleared before the count is set: in the other order, a failure on another thread just after
    // arming could be wiped out.
    g_Fired = false;
    g_Remaining = k;
}

bool AllocationFailureFired() {
    return g_Fired;
}

CountedAllocations::CountedAllocations() {
    t_Counting = true;
}

CountedAllocations::~CountedAllocations() {
    t_Counting = false;
}

void* operator new(std::size_t size) {
    return OrThrow(Allocate(size));
}
void* operator new[](std::size_t size) {
    return OrThrow(Allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
// Memory from posix_memalign is released by plain free, so the alignment is not needed here.
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
