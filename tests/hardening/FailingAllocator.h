// A global operator new that can be told to fail.
//
// FailingAllocator.cpp replaces every form of the global operator new and
// delete for the whole process, the library included. Only allocations made
// on a thread inside a CountedAllocations scope count; once armed with
// FailAllocationNumber(k), the k-th counted allocation fails: the throwing
// forms throw std::bad_alloc, the nothrow forms give null. Later
// allocations succeed again.
#pragma once

// Arms the allocator: the k-th counted allocation from now on fails. 0
// disarms it.
void FailAllocationNumber(long k);
// True once the armed allocation has failed.
bool AllocationFailureFired();

// Counts the allocations of this thread while it lives.
class CountedAllocations {
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;
};
