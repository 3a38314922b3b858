#include "platform/detail/ThreadExit.h"

#include "platform/windows/WindowsApi.h"

#include <system_error>

ThreadExitKey::ThreadExitKey(OnExit onExit) {
    const DWORD key = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(onExit));
    if (key == FLS_OUT_OF_INDEXES)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "FlsAlloc");
    m_Key = key;
}

// FlsFree calls the callback, on the thread that frees the key, for every
// value still set: as if those threads ended.
ThreadExitKey::~ThreadExitKey() {
    FlsFree(static_cast<DWORD>(m_Key));
}

void ThreadExitKey::Set(void* value) noexcept {
    FlsSetValue(static_cast<DWORD>(m_Key), value);
}
