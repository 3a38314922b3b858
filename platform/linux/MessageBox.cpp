/*
 * Writes the text and a line feed to standard error with one writev, retried when a signal
 * interrupts it.
 */
#include "platform/detail/MessageBox.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void MessageBoxA(const char* text) {
    char lineFeed = '\n';
    iovec parts[2] = {{const_cast<char*>(text), std::strlen(text)}, {&lineFeed, 1}};
    while (writev(STDERR_FILENO, parts, 2) < 0 && errno == EINTR) {
    }
}
