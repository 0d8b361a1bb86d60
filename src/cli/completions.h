// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shell completions of tavrin-cli, made from the command table (tavrin-cli --completions SHELL;
// the build writes them and installs them where bash-completion, zsh and fish look).
// They complete the program's options, the commands, each command's options, the values of
// an option that lists them ("v1|v2", "2.3|2.4"), file names for the options that take a file
// or folder, and file names for PATH.
#include <optional>
#include <string>

namespace tavrin::cli {

// The script for "bash", "zsh" or "fish"; none for another name.
std::optional<std::string> CompletionScript(const std::string& shell);

} // namespace tavrin::cli
