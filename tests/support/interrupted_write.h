// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// In-place rewrites (RewriteInPlace) stopped half way, leaving a recovery copy beside the file
// as a crash leaves it.
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/recovery.h"
#include "platform/temp_file.h"
#include "support/bytes.h"
#include "support/crash_injection.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace tavrin::test {

// A descriptor holding `content` (a file in memory), for RewriteInPlace to read from.
inline UniqueFd ContentFd(const Bytes& content) {
    UniqueFd fd(::memfd_create("tavrin-test-content", MFD_CLOEXEC));
    if (fd && !content.empty())
        WriteAllAt(fd.get(), content.data(), content.size(), 0, "memfd");
    return fd;
}

// Rewrites `path` in place with `content`.
inline void RewriteWith(const std::string& path, const Bytes& content) {
    UniqueFd from = ContentFd(content);
    RewriteInPlace(path, from.get(), content.size());
}

// Stops a rewrite of `path` to `content` half way: its recovery copy is in place, the first
// `pieces` pieces of the new content are written, then every write fails, the putting back of
// the old bytes too. The file is left torn beside its copy. Returns false when the rewrite did
// not fail (it had fewer pieces than `pieces`).
inline bool InterruptRewrite(const std::string& path, const Bytes& content, int pieces) {
    UniqueFd from = ContentFd(content);
    auto copyInPlace = std::make_shared<bool>(false);
    auto writes = std::make_shared<int>(0);
    SetFaultHook([=](std::string_view step, const std::string&) {
        if (step == "rename")
            *copyInPlace = true;
        return step == "write" && *copyInPlace && ++*writes > pieces ? EIO : 0;
    });
    bool failed = false;
    try {
        RewriteInPlace(path, from.get(), content.size());
    } catch (const FileError&) {
        failed = true;
    }
    SetFaultHook(nullptr);
    return failed;
}

// The step number of the last `step` of `op` (1-based), as the fault seam counts them.
inline int LastStep(const std::string& step, const std::function<void()>& op) {
    StepLog log;
    {
        ScopedFault record(log.hook());
        op();
    }
    const std::vector<std::string> names = log.names();
    for (size_t i = names.size(); i > 0; --i)
        if (names[i - 1] == step)
            return static_cast<int>(i);
    return 0;
}

// A genuine recovery copy beside `path`, which holds `old` first: a rewrite to `now` killed
// just before it removed its copy. The file is the new one; putting the copy back gives `old`.
// Returns the copy's path ("" when that could not be set up).
inline std::string LeaveCopy(const std::string& path, const Bytes& old, const Bytes& now) {
    WriteFileBytes(path, old);
    const int unlinkStep = LastStep("unlink", [&] { RewriteWith(path, now); });
    WriteFileBytes(path, old);
    if (unlinkStep == 0 || !CrashAtStep(unlinkStep, [&] { RewriteWith(path, now); }) ||
        ReadFileBytes(path) != now)
        return {};
    return ParentFolder(path) + "/" + RecoveryName(BaseName(path));
}

} // namespace tavrin::test
