// The companion library's reports reach a report hooked through the C
// interface, and stop when it is unhooked or destroyed.
#include "CApiFixtures.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using Level = TesselDll::HookReport::Level;

// The join means the report call has returned before this function does, so a caller can count
// items right away without racing the other thread.
void ReportFromAnotherThread(Level level, const char* text) {
    std::thread([=] { TesselDll::Report(level, text); }).join();
}

} // namespace

TEST(CApiHook, WarningsAndErrorsBecomeMessagesUntilUnhooked) {
    ReportPtr report = MakeReport("R");
    rj_report* r = report.get();
    ASSERT_EQ(RJ_OK, rj_report_unhook_tessel(r)); // not hooked: nothing happens
    // F becomes item 0 and stays open, which is why both messages below are expected to have
    // parent index 0.
    ASSERT_EQ(RJ_OK,
              rj_report_open_item(r, "F", RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));
    ASSERT_EQ(RJ_OK, rj_report_hook_tessel(r));
    // A second subscription would deliver each message twice, and the count below would be 5
    // instead of 3.
    ASSERT_EQ(RJ_OK, rj_report_hook_tessel(r)); // still one hook
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_WARNING, "careful");
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_ERROR, "broken");
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_INFO, "ignored");
    // F and the two messages make three; the INFO report adds no item.
    ASSERT_EQ(3, CountOf(r));
    const struct {
        const char* text;
        std::int32_t status;
    } expected[] = {{"careful", RJ_ITEM_WARNING}, {"broken", RJ_ITEM_FATAL}};
    for (int i = 0; i < 2; ++i) {
        // Item 0 is F, so the messages start at index 1, in the order they were sent.
        const rj_record message = RecordOf(r, i + 1);
        EXPECT_EQ(RJ_TYPE_MESSAGE, message.m_Type);
        EXPECT_EQ(0, message.m_ParentIdx);
        EXPECT_EQ(expected[i].status, message.m_Status);
        EXPECT_EQ(expected[i].text, DescrOf(message));
    }

    ASSERT_EQ(RJ_OK, rj_report_unhook_tessel(r));
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_ERROR, "unheard");
    EXPECT_EQ(3, CountOf(r));
}

TEST(CApiHook, DestroyEndsTheHook) {
    ReportPtr other = MakeReport("other");
    ASSERT_EQ(RJ_OK, rj_report_hook_tessel(other.get()));
    // A raw handle, because the test itself must destroy this report while the other one stays
    // hooked.
    rj_report* report = nullptr;
    ASSERT_EQ(RJ_OK, rj_report_create("R", &report));
    ASSERT_EQ(RJ_OK, rj_report_hook_tessel(report));
    ASSERT_EQ(RJ_OK, rj_report_destroy(report));
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_WARNING, "after the end");
    // The message still reaches the surviving report, so destroying one hooked report leaves the
    // hook of another in place.
    EXPECT_EQ(1, CountOf(other.get()));
}

// Companion reports arrive on another thread while the text form is read in
// one call: every text is whole and holds every message that came before it.
TEST(CApiHook, TextFormInOneCallIsWholeWhileMessagesArrive) {
    ReportPtr report = MakeReport("R");
    rj_report* r = report.get();
    ASSERT_EQ(RJ_OK,
              rj_report_open_item(r, "F", RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));
    ASSERT_EQ(RJ_OK, rj_report_hook_tessel(r));
    const int messages = 2000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < messages; ++i)
            TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "careful");
        done = true;
    });
    // The shortest text possible here has two lines, the root's and that of F.
    std::size_t lines = 2;
    for (bool last = false; !last;) {
        // The flag is read before the text is taken. If it is already set, all messages were sent,
        // so this last text must hold every one. Read afterwards, it could turn true just after a
        // text that still lacks some messages, and the final count would fail.
        last = done;
        char* text = nullptr;
        std::size_t length = 0;
        ASSERT_EQ(RJ_OK,
                  rj_report_text_form_alloc(r, RJ_ROOT_INDEX, RJ_ITEM_INFO, 0, &text, &length));
        const std::string copy(text, length);
        rj_text_free(text);
        ASSERT_EQ('\n', copy.back());
        const std::size_t now =
            static_cast<std::size_t>(std::count(copy.begin(), copy.end(), '\n'));
        // Each message adds one line, so a later text can't have fewer lines than an earlier one.
        ASSERT_LE(lines, now);
        lines = now;
    }
    sender.join();
    // 2000 messages plus the lines of the root and F give 2002.
    EXPECT_EQ(static_cast<std::size_t>(messages) + 2, lines);
    ASSERT_EQ(RJ_OK, rj_report_unhook_tessel(r));
}
