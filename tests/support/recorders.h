// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Notifier and ProgressSink that remember what the core told them.
#include <string>
#include <vector>

#include "platform/notifier.h"

namespace tavrin::test {

class RecordingNotifier : public Notifier {
  public:
    struct Notice {
        std::string text;
        NoticeKind kind;
    };
    std::vector<Notice> notices;

    void notify(const std::string& text, NoticeKind kind) override {
        notices.push_back({text, kind});
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& n : notices)
            t.push_back(n.text);
        return t;
    }
};

class RecordingProgress : public ProgressSink {
  public:
    struct Begin {
        int total;
        std::string label;
    };
    std::vector<Begin> begins;
    int steps = 0; // steps since the last beginProgress
    int totalSteps = 0;
    std::vector<std::string> statusTexts;

    void beginProgress(int total, const std::string& label) override {
        begins.push_back({total, label});
        // Only the current run is reset: after 3 steps, a new begin and 2 more, steps is 2 and
        // totalSteps is 5.
        steps = 0;
    }
    void stepProgress() override {
        ++steps;
        ++totalSteps;
    }
    void setStatusText(const std::string& text) override { statusTexts.push_back(text); }
    // Gives an empty string when no status was set, which looks the same as a last status that was
    // empty.
    std::string lastStatus() const {
        return statusTexts.empty() ? std::string() : statusTexts.back();
    }
};

} // namespace tavrin::test
