// ThreadExitKey: a value of each thread's own, handed to a function when
// the thread ends (not installed).
//
// A thread_local object with a destructor keeps the shared library loaded
// for as long as any thread that touched it lives, so that unloading it
// does nothing. A key does not: it is deleted when the library is unloaded
// (the key's static owner goes then), and a thread that ends after that
// calls nothing of it. pthread keys on Linux; fiber-local storage with a
// callback (FlsAlloc) on Windows.
#pragma once

#include <cstdint>

class ThreadExitKey {
public:
    using OnExit = void (*)(void* value);
    // Throws std::system_error when the system has no key left.
    explicit ThreadExitKey(OnExit onExit);
    ~ThreadExitKey();
    ThreadExitKey(const ThreadExitKey&) = delete;
    ThreadExitKey& operator=(const ThreadExitKey&) = delete;

    // The calling thread's value: `onExit` gets it, on that thread, when the
    // thread ends (nothing is called for a null value).
    void Set(void* value) noexcept;

private:
    std::uintptr_t m_Key;
};
