// The difference of two deep chains takes memory in proportion to the
// chains, not to the square of their depth: the differences share the steps
// of their paths. The global allocator of this test counts the bytes held.
#include "diff/RunDiff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <streambuf>

namespace {

std::atomic<std::size_t> g_Held{0}, g_Peak{0};

// Each block keeps its size in front of it, at the alignment operator new
// promises.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t held = g_Held += size;
    for (std::size_t peak = g_Peak; held > peak && !g_Peak.compare_exchange_weak(peak, held);) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) {
    if (pointer == nullptr)
        return;
    void* block = static_cast<char*>(pointer) - kHeader;
    g_Held -= *static_cast<std::size_t*>(block);
    std::free(block);
}

// Swallows what is written.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Chains {
    RunJournal base{"base"}, now{"now"};
};

// Two chains of `depth` nested files that differ in every status, so that
// every object differs.
void Build(Chains& chains, int depth) {
    for (int i = 0; i < depth; ++i) {
        chains.base.OpenItem("file", LogItem::FILE, LogItem::INFO, LogItem::NONE);
        chains.now.OpenItem("file", LogItem::FILE, LogItem::WARNING, LogItem::NONE);
    }
}

// The most bytes held at once beyond the reports while the difference is
// made and written as text and as JSON.
std::size_t PeakOfDiff(const Chains& chains, int depth) {
    NullBuffer nothing;
    std::ostream out(&nothing);
    const std::size_t before = g_Held;
    g_Peak = before;
    {
        const std::vector<runjournal::RunDifference> differences =
            runjournal::DiffRuns(chains.base, chains.now);
        EXPECT_EQ(static_cast<std::size_t>(depth), differences.size());
        EXPECT_EQ(static_cast<std::size_t>(depth), differences.back().path.size());
        runjournal::WriteDiffText(out, differences, false, false);
        runjournal::WriteDiffJson(out, differences, false);
    }
    return g_Peak - before;
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* pointer) noexcept {
    Release(pointer);
}
void operator delete[](void* pointer) noexcept {
    Release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    Release(pointer);
}

TEST(DiffMemory, TwoDeepChainsTakeMemoryInProportionToTheirDepth) {
    const int shallow = 500, deep = 2000;
    Chains small, large;
    Build(small, shallow);
    Build(large, deep);
    const std::size_t smallPeak = PeakOfDiff(small, shallow);
    const std::size_t largePeak = PeakOfDiff(large, deep);
    // Four times the depth: about four times the memory where it is in
    // proportion, sixteen where it grows with the square.
    EXPECT_LT(largePeak, 6 * smallPeak) << smallPeak << " bytes for " << shallow << ", "
                                        << largePeak << " for " << deep;
}
