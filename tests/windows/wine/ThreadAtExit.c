/*
 * Wine's own crash at process exit, without the library or GoogleTest: the
 * program starts a thread and returns at once, so that its process often
 * ends while the thread is still starting. Under load, Wine 8.0 then now and
 * then dies of SIGSEGV (exit status 139) instead of ending the process with
 * status 0; Windows ends it with 0 every time. thread_at_exit.sh runs it many
 * times and counts how each run ended.
 */
#include <windows.h>

static DWORD WINAPI Idle(LPVOID unused) {
    (void)unused;
    Sleep(INFINITE);
    return 0;
}

int main(void) {
    return CreateThread(NULL, 0, Idle, NULL, 0, NULL) != NULL ? 0 : 1;
}
