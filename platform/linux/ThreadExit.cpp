/*
 * Wraps a pthread key whose callback runs as a thread exits, if that thread's value is not null.
 */
#include "platform/detail/ThreadExit.h"

#include <pthread.h>
#include <system_error>

ThreadExitKey::ThreadExitKey(OnExit onExit) {
    pthread_key_t key;
    if (const int error = pthread_key_create(&key, onExit))
        throw std::system_error(error, std::generic_category(), "pthread_key_create");
    m_Key = static_cast<std::uintptr_t>(key);
}

ThreadExitKey::~ThreadExitKey() {
    // Deleting the key calls no callback for values that threads still hold.
    pthread_key_delete(static_cast<pthread_key_t>(m_Key));
}

void ThreadExitKey::Set(void* value) noexcept {
    pthread_setspecific(static_cast<pthread_key_t>(m_Key), value);
}
