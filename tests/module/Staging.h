// Staging files in a temporary folder (TempDir) for the loader tests, and
// running a program in a child process with its output captured.
#pragma once

#include "TempDir.h"

#include <string>
#include <vector>

// Makes `path` a folder, with every missing folder above it.
void MakeFolders(const std::string& path);
// Copies the file `from` to `to`, with its permissions.
void CopyFile(const std::string& from, const std::string& to);
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

struct ProgramRun {
    int exitCode; // 128 + the signal number when a signal ended the program
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` in the folder `workingFolder`, capturing
// its standard output and standard error to the byte in files of
// `captureFolder`.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, const std::string& captureFolder);
