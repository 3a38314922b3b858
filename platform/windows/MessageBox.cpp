#include "platform/detail/MessageBox.h"

#include "platform/windows/WindowsApi.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Set to 1, the messages go to standard error instead of a message box, as
// the Linux build writes them, so that tests and unattended runs never wait
// for a user.
const char kTestModeVariable[] = "RUNJOURNAL_MESSAGES_TO_STDERR";

bool InTestMode() {
    const char* value = std::getenv(kTestModeVariable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace

void MessageBoxA(const char* text) {
    if (!InTestMode()) {
        ::MessageBoxA(nullptr, text, nullptr, MB_OK);
        return;
    }
    // One write: messages of several threads or processes do not interleave.
    const std::string line = std::string(text) + '\n';
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                &written, nullptr);
}
