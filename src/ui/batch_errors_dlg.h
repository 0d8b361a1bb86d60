// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window shown after a batch in which files failed: each failed file with its cause, as
// text the user can select and copy, and a button that selects those files' rows in the list.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrin {

struct BatchFailure {
    std::string path;  // the file's (or folder's) full path
    std::string cause; // why it failed (its Status without "ERROR: ")
};

class CBatchErrorsDlg : public QDialog {
    Q_OBJECT
  public:
    // What the window lists: files a batch left as they were, or folders a load could not read
    // (their files are not in the lists; there are no rows to select).
    enum class Listing { files, unreadFolders };
    // `summary` heads the window ("Mass Tagged 299 of 300 Files — 1 failed").
    CBatchErrorsDlg(const QString& summary, std::vector<BatchFailure> failures,
                    QWidget* parent = nullptr, Listing listing = Listing::files);

    const std::vector<BatchFailure>& failures() const { return failures_; }
    // The list as copied: one line per file, "path: cause".
    QString listText() const;

    QLabel* summaryLabel() const { return summary_; }
    QPlainTextEdit* listBox() const { return list_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* selectButton() const { return select_; }
    QPushButton* closeButton() const { return close_; }

    // Run by "Select These Files" with the failed files' paths; the window then closes.
    std::function<void(const std::vector<std::string>& paths)> selectFiles;

  private:
    std::vector<BatchFailure> failures_;
    QLabel* summary_ = nullptr;
    QPlainTextEdit* list_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* select_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The cause shown for a Status text: the text without its "ERROR: " prefix.
std::string CauseOfStatus(const std::string& status);

} // namespace tavrin
