// Telling the user: the library's only user interface, its start-up messages.
#pragma once

// Writes `text` and a line feed to standard error in one write, so that
// messages from several threads or processes do not interleave. There is no
// owner window, caption or button to choose, and nothing waits for the user.
void MessageBoxA(const char* text);
