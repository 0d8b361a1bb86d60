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

} // namespace tavrin::test
