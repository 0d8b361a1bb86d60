// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A crash at a chosen step: the operation runs in a child process that ends at once (_exit,
// no destructors, no clean-up, as after kill -9) when it reaches its nth failure-prone step
// (the steps the file layer's fault seam is asked about).
//
//   for (int n = 1; CrashAtStep(n, [&] { Write(path); }); ++n) { ...check old-or-new... }
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_ops.h"

namespace tavrin::test {

// True when the child crashed at step `n`; false when `op` ended before reaching it (then the
// operation ran to its end, with or without an error).
inline bool CrashAtStep(int n, const std::function<void()>& op) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto count = std::make_shared<int>(0);
        SetFaultHook([n, count](std::string_view, const std::string&) {
            if (++*count == n)
                ::_exit(77);
            return 0;
        });
        try {
            op();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 77;
}

} // namespace tavrin::test
