/*
 * Checks which module state AfxGetModuleState returns while AFX_MAINTAIN_STATE2 guards come and
 * go. A guard makes the state it is given current for its own scope, and the tests compare what is
 * seen before, inside and after it. States are told apart by address, so the local ones can keep
 * null handles.
 */
#include "platform/detail/ModuleState.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

// An object of the test program itself.
const char g_TestAnchor = 0;

TEST(ModuleState, LibraryStateIsCurrentUntilAThreadChoosesAnother) {
    AFX_MODULE_STATE* own = AfxGetStaticModuleState();
    EXPECT_EQ(AfxGetModuleState(), own);

    // The instance handle names librunjournal.so, the object that holds the state.
    Dl_info library{};
    // dladdr returns 0 when no loaded object holds the address; the base compared next would then
    // mean nothing, so the test stops here.
    ASSERT_NE(dladdr(own, &library), 0);
    EXPECT_EQ(own->m_hCurrentInstanceHandle, library.dli_fbase);
    Dl_info test{};
    ASSERT_NE(dladdr(&g_TestAnchor, &test), 0);
    EXPECT_NE(own->m_hCurrentInstanceHandle, test.dli_fbase);
}

TEST(ModuleState, GuardsNestAndRestoreThePreviousState) {
    AFX_MODULE_STATE* own = AfxGetStaticModuleState();
    AFX_MODULE_STATE host = {nullptr, nullptr};
    AFX_MODULE_STATE inner = {nullptr, nullptr};
    {
        AFX_MAINTAIN_STATE2 hostGuard(&host);
        EXPECT_EQ(AfxGetModuleState(), &host);
        {
            AFX_MAINTAIN_STATE2 innerGuard(&inner);
            EXPECT_EQ(AfxGetModuleState(), &inner);
            {
                // Entering the library's state a second time, below two others, shows that a guard
                // gives back the state it found (inner) and not a fixed default.
                AFX_MAINTAIN_STATE2 ownGuard(own);
                EXPECT_EQ(AfxGetModuleState(), own);
            }
            EXPECT_EQ(AfxGetModuleState(), &inner);
        }
        EXPECT_EQ(AfxGetModuleState(), &host);
    }
    EXPECT_EQ(AfxGetModuleState(), own);
}

TEST(ModuleState, GuardRestoresWhenAnExceptionLeavesItsScope) {
    AFX_MODULE_STATE host = {nullptr, nullptr};
    // The outer guard makes the state to be restored differ from the library's own. Without it, a
    // guard that restored nothing would still pass the last check.
    AFX_MAINTAIN_STATE2 hostGuard(&host);
    EXPECT_THROW(
        {
            AFX_MAINTAIN_STATE2 ownGuard(AfxGetStaticModuleState());
            throw std::runtime_error("leaves the scope");
        },
        std::runtime_error);
    EXPECT_EQ(AfxGetModuleState(), &host);
}

TEST(ModuleState, EachThreadHasItsOwnCurrentState) {
    AFX_MODULE_STATE mainState = {nullptr, nullptr};
    AFX_MODULE_STATE workerState = {nullptr, nullptr};
    AFX_MAINTAIN_STATE2 mainGuard(&mainState);

    // The two promises hold both guards alive at once: the worker signals with its guard in place,
    // then waits until the main thread has looked.
    std::promise<void> workerHoldsGuard;
    std::promise<void> mainHasLooked;
    AFX_MODULE_STATE* seenByWorkerAtStart = nullptr;
    AFX_MODULE_STATE* seenByWorkerInGuard = nullptr;
    std::thread worker([&] {
        seenByWorkerAtStart = AfxGetModuleState();
        AFX_MAINTAIN_STATE2 workerGuard(&workerState);
        seenByWorkerInGuard = AfxGetModuleState();
        workerHoldsGuard.set_value();
        mainHasLooked.get_future().wait();
    });
    workerHoldsGuard.get_future().wait();
    EXPECT_EQ(AfxGetModuleState(), &mainState);
    mainHasLooked.set_value();
    // The worker writes to locals of this test by reference, so it must end before they are read
    // below or go out of scope.
    worker.join();

    EXPECT_EQ(seenByWorkerAtStart, AfxGetStaticModuleState());
    EXPECT_EQ(seenByWorkerInGuard, &workerState);
    EXPECT_EQ(AfxGetModuleState(), &mainState);
}

} // namespace
