// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ops/export_list.h"

namespace tavrin::cli {

namespace {

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void StderrNotifier::notify(const std::string& text, NoticeKind kind) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    std::string line = (kind == NoticeKind::error ? "tavrin-cli: " : "") + t + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

TerminalProgress::TerminalProgress(bool enabled) : enabled_(enabled) {}

TerminalProgress::~TerminalProgress() {
    finish();
}

void TerminalProgress::beginProgress(int total, const std::string& label) {
    total_ = total;
    done_ = 0;
    label_ = label;
    lastDrawMs_ = 0;
    draw();
}

void TerminalProgress::stepProgress() {
    ++done_;
    long long now = nowMs();
    if (now - lastDrawMs_ >= 100 || done_ == total_)
        draw();
}

// The load ends with its status text: the progress line is cleared once every step is done.
void TerminalProgress::setStatusText(const std::string&) {
    if (done_ >= total_)
        finish();
}

void TerminalProgress::draw() {
    if (!enabled_)
        return;
    lastDrawMs_ = nowMs();
    int percent = total_ > 0 ? static_cast<int>(100LL * std::min(done_, total_) / total_) : 0;
    std::fprintf(stderr, "\r%s %d of %d Files (%d%%)\033[K", label_.c_str(), done_, total_,
                 percent);
    std::fflush(stderr);
    shown_ = true;
}

void TerminalProgress::finish() {
    if (enabled_ && shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    shown_ = false;
}

bool IsOkStatus(const std::string& status) {
    return status == "OK" || status.rfind("OK:", 0) == 0;
}

void PrintRowResult(const TrackCatalogue& cat, ListId list, int row, bool quiet) {
    int status = list == ListId::v1 ? colV1Status : colV2Status;
    if (quiet && IsOkStatus(cat.cellText(list, row, status)))
        return;
    // The file's real path (its bytes as they are, so a script can use it); a tab or line
    // break in it or in the Status becomes a space as in the export, so it stays one line.
    std::string line = TabDelimitedText(cat.cellText(list, row, status)) + "\t" +
                       TabDelimitedText(cat.refs[size_t(cat.indexOfRow(list, row))].path) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace tavrin::cli
