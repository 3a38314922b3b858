// The difference of two deep chains takes memory in proportion to the
// chains, not to the square of their depth: the differences share the steps
// of their paths, in C++ and through the C interface. The global allocator
// of this test counts the bytes held, the library's included (a program's
// operator new replaces the shared library's).
#include "capi/runjournal.h"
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

// Two chains of `depth` nested files through the C interface, as Build.
struct CChains {
    explicit CChains(int depth) {
        EXPECT_EQ(rj_report_create("base", &base), RJ_OK);
        EXPECT_EQ(rj_report_create("now", &now), RJ_OK);
        for (int i = 0; i < depth; ++i) {
            EXPECT_EQ(rj_report_open_item(base, "file", RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_NONE,
                                          nullptr),
                      RJ_OK);
            EXPECT_EQ(rj_report_open_item(now, "file", RJ_TYPE_FILE, RJ_ITEM_WARNING, RJ_SAVED_NONE,
                                          nullptr),
                      RJ_OK);
        }
    }
    ~CChains() {
        rj_report_destroy(base);
        rj_report_destroy(now);
    }
    rj_report* base = nullptr;
    rj_report* now = nullptr;
};

// The most bytes held at once beyond the reports while the C interface
// makes the difference, every difference is read with its node, every node
// with its parent, and the deepest path is printed.
std::size_t PeakOfCDiff(const CChains& chains, int depth) {
    const std::size_t before = g_Held;
    g_Peak = before;
    rj_diff* diff = nullptr;
    EXPECT_EQ(rj_diff_reports(chains.base, chains.now, nullptr, &diff), RJ_OK);
    size_t count = 0;
    EXPECT_EQ(rj_diff_count(diff, &count, nullptr), RJ_OK);
    EXPECT_EQ(count, static_cast<size_t>(depth));
    size_t deepest = RJ_DIFF_REPORT_NODE, deepestSteps = 0;
    for (size_t i = 0; i < count; ++i) {
        rj_difference d;
        size_t node = 0;
        EXPECT_EQ(rj_diff_get_linked(diff, i, &d, &node), RJ_OK);
        EXPECT_EQ(d.kind, RJ_DIFF_STATUS_CHANGED);
        EXPECT_EQ(d.path, nullptr);
        size_t parent = 0, steps = 0;
        EXPECT_EQ(rj_diff_node(diff, node, &parent, &steps, nullptr, nullptr, nullptr), RJ_OK);
        if (steps > deepestSteps)
            deepest = node, deepestSteps = steps;
    }
    EXPECT_EQ(deepestSteps, static_cast<size_t>(depth));
    char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(rj_diff_node_path_text(diff, deepest, &text, &length), RJ_OK);
    EXPECT_EQ(length, static_cast<size_t>(depth) * 12 - 3); // "FILE file / " a step
    rj_text_free(text);
    rj_diff_release(diff);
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
    EXPECT_LT(largePeak, 6 * smallPeak)
        << smallPeak << " bytes for " << shallow << ", " << largePeak << " for " << deep;
}

TEST(DiffMemory, TheCInterfaceHandsOutTwoDeepChainsInProportionToTheirDepth) {
    const int shallow = 2000, deep = 8000;
    const CChains small(shallow), large(deep);
    const std::size_t smallPeak = PeakOfCDiff(small, shallow);
    const std::size_t largePeak = PeakOfCDiff(large, deep);
    EXPECT_LT(largePeak, 6 * smallPeak)
        << smallPeak << " bytes for " << shallow << ", " << largePeak << " for " << deep;
    // Every path whole would be 8,000 texts of 48 KB on average, 384 MB.
    EXPECT_LT(largePeak, std::size_t{32} << 20) << largePeak;
}
