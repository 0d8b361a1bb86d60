// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What tavrin-cli writes: notices to stderr, the progress line on a terminal, a changed
// file's result line on stdout.
#include <string>

#include "catalogue/track_catalogue.h"
#include "platform/notifier.h"

namespace tavrin::cli {

// Writes each notice to stderr, one line each (trailing line ends removed).
class StderrNotifier : public Notifier {
  public:
    void notify(const std::string& text, NoticeKind kind) override;
};

// Shows "Reading 12 of 100 Files" on one line of stderr, rewritten in place, only when stderr
// is a terminal; nothing otherwise.
class TerminalProgress : public ProgressSink {
  public:
    explicit TerminalProgress(bool enabled);
    ~TerminalProgress() override;
    void beginProgress(int total, const std::string& label) override;
    void stepProgress() override;
    void setStatusText(const std::string&) override;
    // Clears the progress line (before other output goes to the terminal).
    void finish();

  private:
    void draw();
    bool enabled_;
    bool shown_ = false;
    int total_ = 0;
    int done_ = 0;
    std::string label_;
    long long lastDrawMs_ = 0;
};

// The result line of a changing command: Status text, a tab, the path. With `quiet` nothing
// for a file whose Status is OK (with or without a note after "OK: ").
void PrintRowResult(const TrackCatalogue& cat, ListId list, int row, bool quiet = false);
// True when a Status (or a result line's first field) says OK.
bool IsOkStatus(const std::string& status);

} // namespace tavrin::cli
