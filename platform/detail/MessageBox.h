// Telling the user: the library's only user interface, its start-up messages.
#pragma once

// On Linux, writes `text` and a line feed to standard error in one write, so
// that messages from several threads or processes do not interleave; there
// is no owner window, caption or button to choose, and nothing waits for the
// user. On Windows, a modal message box with no owner, the default caption
// and an OK button; with RUNJOURNAL_MESSAGES_TO_STDERR=1 in the environment,
// the same one write to standard error as on Linux.
void MessageBoxA(const char* text);
