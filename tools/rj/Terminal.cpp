/*
 * Tells whether a stream is a terminal and takes colour, draws a progress line from a background
 * thread, and sends standard output through a child pager. The progress thread and its callers
 * share the phase, the shown flag and the stop flag under one mutex. A started pager replaces
 * standard output's descriptor with a pipe, so whatever depends on that stream being a terminal
 * has to be decided before the Pager is made.
 */
#include "tools/rj/Terminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

bool UseColour(ColourMode mode, std::FILE* stream) {
    if (mode != ColourMode::AUTO)
        return mode == ColourMode::ALWAYS;
    const char* noColour = std::getenv("NO_COLOR");
    return (noColour == nullptr || *noColour == '\0') && IsTerminal(stream);
}

Progress::Progress() : m_Enabled(IsTerminal(stderr)), m_Start(std::chrono::steady_clock::now()) {
    if (m_Enabled)
        m_Thread = std::thread([this] { Run(); });
}

Progress::~Progress() {
    if (!m_Enabled)
        return;
    // Emptying the phase first keeps the thread from redrawing the line between here and the
    // moment it sees m_Stop.
    Done();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void Progress::Phase(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Phase = what;
}

void Progress::Done() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Phase.clear();
    if (m_Shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_Shown = false;
    }
}

void Progress::Run() {
    using namespace std::chrono;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // A timeout gives false and runs the body; m_Stop gives true and ends the loop. The lock is
    // held while drawing, so Done cannot clear a half-written line.
    while (!m_Wake.wait_for(lock, milliseconds(250), [this] { return m_Stop; })) {
        const double elapsed = duration<double>(steady_clock::now() - m_Start).count();
        if (m_Phase.empty() || elapsed < 1.0)
            continue;
        std::fprintf(stderr, "\r\033[Krj: %s ... %.0f s", m_Phase.c_str(), elapsed);
        std::fflush(stderr);
        m_Shown = true;
    }
}

Pager::Pager(bool wanted) {
#if !defined(_WIN32)
    if (!wanted || !IsTerminal(stdout))
        return;
    const char* command = std::getenv("PAGER");
    if (command == nullptr)
        command = "less";
    if (*command == '\0' || std::strcmp(command, "cat") == 0)
        return;
    int ends[2];
    if (pipe(ends) != 0)
        return;
    // Text buffered so far goes to the terminal, not into the pipe.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (pid == 0) {
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        // A write end left open in the child would keep the pager from seeing the end of its
        // input.
        close(ends[1]);
        setenv("LESS", "FRX", 0);
        execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    m_Pid = pid;
#else
    (void)wanted;
#endif
}

Pager::~Pager() {
#if !defined(_WIN32)
    if (m_Pid < 0)
        return;
    std::fflush(stdout);
    close(STDOUT_FILENO); // the pager sees the end of its input
    int status = 0;
    while (waitpid(static_cast<pid_t>(m_Pid), &status, 0) < 0 && errno == EINTR) {
    }
#endif
}
