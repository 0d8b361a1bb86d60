// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/mutagen.h"

#include <cstdlib>
#include <stdexcept>

namespace tavrin::test {

std::string PythonPath() {
    const char* p = std::getenv("TAVRIN_PYTHON");
    return p && *p ? p : "/usr/bin/python3";
}

ProcessResult RunPython(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {PythonPath(), "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

bool MutagenAvailable() {
    // The static keeps the first answer, so later calls start no interpreter; one that cannot be
    // started counts as unavailable.
    static const bool available = [] {
        try {
            return RunPython("import mutagen").exitStatus == 0;
        } catch (const std::runtime_error&) {
            return false;
        }
    }();
    return available;
}

} // namespace tavrin::test
