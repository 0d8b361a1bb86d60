// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program with an argument vector (never through a shell) and captures its output.
#include <string>
#include <vector>

namespace tavrin::test {

struct ProcessResult {
    int exitStatus = -1; // the exit code; 128 + the signal number when a signal ended it
    std::string out;     // everything written to stdout
    std::string err;     // everything written to stderr
};

struct ProcessOptions {
    std::string input;                 // written to the program's stdin, then closed
    std::vector<std::string> env;      // "NAME=value" entries added to (or replacing) ours
    std::vector<std::string> unsetEnv; // names removed from the environment
    std::string workingDir;            // empty: ours
};

// argv[0] is the program (a path, or a name looked up in PATH). Throws std::runtime_error when
// the program cannot be started.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The tavrin-cli program under test: $TAVRIN_CLI when set, else the one this build made.
std::string TavrinCliPath();

// The lines of a program's output, without their line ends.
inline std::vector<std::string> OutputLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

} // namespace tavrin::test
