// Every file rj writes, written as a whole or not at all: the bytes go to a
// new temporary file in the target's folder (mkstemp: created, never opened
// through a link), which is synced and then renamed over the target. A
// failure leaves the previous file as it was and names the user's path with
// the system's reason.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// Runs `write` on standard output (`path` empty or "-") or on the file
// `path`, created or replaced. An output that is one of `inputs` (the same
// file, by device and inode) is refused before anything is written
// (EXIT_USAGE); a failed write ends the command with EXIT_UNREADABLE.
void WriteOutput(const std::string& path, const std::function<void(std::ostream&)>& write,
                 const std::vector<std::string>& inputs = {});

// Ends the command (EXIT_USAGE) when `output` is one of `inputs`.
void RefuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs);
