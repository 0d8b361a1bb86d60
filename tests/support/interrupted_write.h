// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An in-place rewrite (RewriteInPlace) stopped half way: its recovery copy is in place, the
// first `pieces` pieces of the new content are written, then every write fails, the putting
// back of the old bytes too. The file is left torn beside its copy, as a crash leaves it.
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/recovery.h"
#include "support/bytes.h"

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

// Returns false when the rewrite did not fail (it had fewer pieces than `pieces`).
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

} // namespace tavrin::test
