// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Interoperability checks with python3-mutagen: runs a small Python script with arguments
// (the interpreter of $TAVRIN_PYTHON, default /usr/bin/python3, which sees Debian's mutagen).
#include <string>
#include <vector>

#include "support/process.h"

namespace tavrin::test {

// $TAVRIN_PYTHON or /usr/bin/python3.
std::string PythonPath();

// Runs `script` (the text of a Python program, given with -c) with `args` as sys.argv[1:].
ProcessResult RunPython(const std::string& script, const std::vector<std::string>& args = {});

// True when the interpreter can import mutagen (tests skip otherwise).
bool MutagenAvailable();

} // namespace tavrin::test
