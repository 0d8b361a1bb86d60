// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the core talks back to the user: a modal message (GUI: a message box; CLI: a line on
// stderr; tests: a recorder) and the progress of a long operation.
#include <string>

namespace tavrin {

enum class NoticeKind { plain, error };

class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void notify(const std::string& text, NoticeKind kind) = 0;
};

class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    // A new operation over `total` items; `label` is the verb shown in the status text.
    virtual void beginProgress(int total, const std::string& label) = 0;
    // One more item done.
    virtual void stepProgress() = 0;
    // The status text (the caption of the status group in the window).
    virtual void setStatusText(const std::string& text) = 0;
};

// Front ends that show nothing (tests, scripts) use these.
class NullNotifier : public Notifier {
  public:
    void notify(const std::string&, NoticeKind) override {}
};
class NullProgress : public ProgressSink {
  public:
    void beginProgress(int, const std::string&) override {}
    void stepProgress() override {}
    void setStatusText(const std::string&) override {}
};

} // namespace tavrin
