/*
 * Stages files and runs programs for the loader tests on top of std::filesystem and POSIX calls.
 * RunProgram forks, sends the child's output streams to files, waits for it to end and then reads
 * them back through ReadFile, so there is no pipe that could fill up and block the child.
 */
#include "Staging.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

void MakeFolders(const std::string& path) {
    std::filesystem::create_directories(path);
}

void CopyFile(const std::string& from, const std::string& to) {
    // Throws when `to` already exists, as no overwrite option is given.
    std::filesystem::copy_file(from, to);
    std::filesystem::permissions(to, std::filesystem::status(from).permissions());
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, const std::string& captureFolder) {
    // Built before the fork, because allocating in the child would not be async-signal-safe.
    const std::string outPath = captureFolder + "/stdout";
    const std::string errPath = captureFolder + "/stderr";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The capture files are opened before chdir, so a relative captureFolder counts from the
        // caller's folder, while a relative program path counts from workingFolder.
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
            chdir(workingFolder.c_str()) != 0)
            _exit(126);
        close(out);
        close(err);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        throw std::runtime_error("cannot wait for " + program);
    // A child killed by SIGKILL (9) gives 137.
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {exitCode, ReadFile(outPath), ReadFile(errPath)};
}
