// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli: the operations of the Tavrin window from the command line.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/settings_store.h"
#include "cli/cli_common.h"
#include "cli/completions.h"
#include "platform/file_error.h"
#include "platform/version.h"

using namespace tavrin;
using namespace tavrin::cli;

namespace {

void printOut(const std::string& text) {
    // Writes the exact byte count and leaves the result unchecked: a failure sets the error flag
    // of stdout, which main tests after the command has run.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int usage(const std::string& message, const std::string& command) {
    // A non-empty command points the hint at that command's own help; until a command is
    // recognised, main passes "" and the hint names the program's help.
    std::string hint = command.empty() ? "tavrin-cli --help" : "tavrin-cli " + command + " --help";
    std::fprintf(stderr, "tavrin-cli: %s\nTry '%s'.\n", message.c_str(), hint.c_str());
    return exitUsage;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string settingsPath;
    bool named = false;
    size_t i = 0;
    // Options before the command.
    while (i < args.size() && args[i].rfind("-", 0) == 0) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            printOut(ProgramHelp());
            return exitOk;
        }
        if (a == "--version" || a == "-V") {
            printOut(VersionText("tavrin-cli"));
            return exitOk;
        }
        if (a == "--completions" || a.rfind("--completions=", 0) == 0) {
            std::string shell;
            if (a == "--completions") {
                if (i + 1 >= args.size())
                    return usage("--completions needs a value (bash|zsh|fish)", "");
                shell = args[i + 1];
            } else {
                shell = a.substr(std::string("--completions=").size());
            }
            const std::optional<std::string> script = CompletionScript(shell);
            if (!script)
                return usage("--completions: \"" + shell + "\" is not bash, zsh or fish", "");
            printOut(*script);
            return exitOk;
        }
        if (a == "--settings" || a.rfind("--settings=", 0) == 0) {
            if (a == "--settings") {
                if (i + 1 >= args.size())
                    return usage("--settings needs a value (FILE)", "");
                settingsPath = args[++i];
            } else {
                settingsPath = a.substr(std::string("--settings=").size());
            }
            named = true;
            ++i;
            continue;
        }
        return usage("unknown option " + a, "");
    }
    if (i >= args.size()) {
        std::fputs(ProgramHelp().c_str(), stderr);
        return exitUsage;
    }
    std::string name = args[i++];
    const Command* command = FindCommand(name);
    if (!command)
        return usage("unknown command \"" + name + "\"", "");

    StderrNotifier notifier;
    TerminalProgress progress(::isatty(STDERR_FILENO) == 1);
    Context ctx{Settings{}, std::string(), notifier, progress, ParsedArgs{}};
    try {
        ctx.args = ParseArgs(*command, std::vector<std::string>(args.begin() + i, args.end()));
        // Everything after works on absolute paths: folder formats, the folders a move
        // empties and the FilePath column all need the real folders.
        for (std::string& path : ctx.args.paths)
            path = AbsolutePath(path);
        if (ctx.args.has("help")) {
            printOut(CommandHelp(*command));
            return exitOk;
        }
        if (!command->takesPaths && !ctx.args.paths.empty())
            throw UsageError(name + " takes no PATH");
        LoadCliSettings(ctx, named ? settingsPath : DefaultSettingsPath(), named);
        ReadTextOptions(*command, ctx);
        int status = command->run(ctx);
        if (ctx.unreadFolders > 0 && status == exitOk)
            status = exitRowFailed; // files were left out
        progress.finish();
        std::fflush(stdout);
        if (std::ferror(stdout)) {
            std::fprintf(stderr, "tavrin-cli: cannot write the output\n");
            return exitRowFailed;
        }
        return status;
    } catch (const NoFilesSelected& e) {
        progress.finish();
        std::fprintf(stderr, "%s\n", e.what());
        return ctx.unreadFolders > 0 ? exitRowFailed : exitNoFiles;
    } catch (const UsageError& e) {
        progress.finish();
        return usage(e.what(), name);
    } catch (const FileError& e) {
        progress.finish();
        std::fprintf(stderr, "tavrin-cli: %s\n", e.what());
        return exitRowFailed;
    }
}
