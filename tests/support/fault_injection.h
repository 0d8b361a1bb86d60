// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Failures injected through the file layer's seam (SetFaultHook), removed at the end of a scope.
//
//   ScopedFault fault(FailStep("rename", EIO));          // every rename fails with EIO
//   ScopedFault fault(FailStep("write", ENOSPC, 2));     // only the second write fails
//   StepLog log; ScopedFault fault(log.hook());          // records the steps, fails none
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_ops.h"

namespace tavrin::test {

class ScopedFault {
  public:
    explicit ScopedFault(FaultHook hook) { SetFaultHook(std::move(hook)); }
    ~ScopedFault() { SetFaultHook(nullptr); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
};

// Fails `step` with `err`: every time (nth 0) or only its nth occurrence (1-based). With a
// `pathPart`, only steps on paths that contain it count.
inline FaultHook FailStep(std::string step, int err, int nth = 0, std::string pathPart = {}) {
    auto seen = std::make_shared<int>(0);
    return [step = std::move(step), err, nth, pathPart = std::move(pathPart),
            seen](std::string_view s, const std::string& path) {
        if (s != step || (!pathPart.empty() && path.find(pathPart) == std::string::npos))
            return 0;
        ++*seen;
        return nth == 0 || *seen == nth ? err : 0;
    };
}

// Fails the nth failure-prone step of any kind (1-based); counts every step it is asked about.
inline FaultHook FailNthStep(int nth, int err, std::shared_ptr<int> counter = nullptr) {
    if (!counter)
        counter = std::make_shared<int>(0);
    return [nth, err, counter](std::string_view, const std::string&) {
        return ++*counter == nth ? err : 0;
    };
}

// Records every step asked about (and fails none).
class StepLog {
  public:
    std::shared_ptr<std::vector<std::pair<std::string, std::string>>> steps =
        std::make_shared<std::vector<std::pair<std::string, std::string>>>();

    FaultHook hook() const {
        auto s = steps;
        return [s](std::string_view step, const std::string& path) {
            s->emplace_back(std::string(step), path);
            return 0;
        };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& [step, path] : *steps)
            n.push_back(step);
        return n;
    }
    bool has(std::string_view step) const {
        for (const auto& [s, path] : *steps)
            if (s == step)
                return true;
        return false;
    }
};

} // namespace tavrin::test
