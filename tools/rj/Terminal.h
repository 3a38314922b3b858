// What the command does differently on a terminal: colour on standard output,
// progress on standard error.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

bool IsTerminal(std::FILE* stream);

// --color: auto (a terminal, and NO_COLOR unset or empty), always or never.
enum class ColourMode { AUTO, ALWAYS, NEVER };
bool UseColour(ColourMode mode, std::FILE* stream);

// Long output on a terminal goes through a pager, as journalctl does:
// $PAGER (none when it is empty or "cat"), else less with LESS=FRX unless
// LESS is set (-R shows colours, -F quits when the text fits the screen).
// Nothing changes when standard output is not a terminal, when not
// `wanted` (--no-pager), or where no pager can be started. The destructor
// waits for the pager to end.
class Pager {
public:
    explicit Pager(bool wanted);
    ~Pager();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

private:
    long m_Pid = -1;
};

// Shows what a command is doing on standard error, once it has been busy for
// a second, when standard error is a terminal; silent otherwise. The line is
// redrawn with the elapsed time and cleared when the work is done.
class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Phase(const std::string& what);
    // Clears the line; later phases show again.
    void Done();

private:
    void Run();

    const bool m_Enabled;
    const std::chrono::steady_clock::time_point m_Start;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::string m_Phase;
    bool m_Shown = false;
    bool m_Stop = false;
    std::thread m_Thread;
};
