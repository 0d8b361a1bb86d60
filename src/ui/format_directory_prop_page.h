// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CDirectoryPropPage: the "Directory Format" page of the "Custom Format Options" window.
// Levels are separated by '/'; the root is "<Current Folder>/" or a folder chosen with
// "Use Folder". Shortcut codes "*1", "*3", "*4", "*5", "*7", "*0" are replaced as typed, and
// "*8" puts "<Current Folder>/" at the start.
#include <QString>
#include <functional>
#include <optional>

#include "format/format_parser.h"
#include "ui/format_list_page.h"

namespace tavrin {

class CDirectoryPropPage : public CFormatListPage {
    Q_OBJECT
  public:
    explicit CDirectoryPropPage(Notifier& notifier, QWidget* parent = nullptr);

    CDirectoryFormat dirFormat; // the result of the last parse
    std::string dirFormatText;  // the text `dirFormat` was parsed from
    std::string lastFolder;     // the folder last chosen with "Use Folder", ending in '/'
    std::string rootText;       // the root the page itself last put at the start

    bool StoreFormat() override;

    QPushButton* currentFolderButton() const { return currentFolder_; }
    QPushButton* addSlashButton() const { return addSlash_; }
    QPushButton* useFolderButton() const { return useFolder_; }
    // The buttons of "<Artist>", "<Album>", "<Year>", "<Comment>", "<Genre>", "<Ignore>".
    QPushButton* placeholderButton(int code) const;

    // The folder picker ("Use Folder"); tests replace it. Returns no value on Cancel.
    using FolderChooser =
        std::function<std::optional<QString>(const QString& startFolder, QWidget* parent)>;
    static FolderChooser SetFolderChooser(FolderChooser chooser);

  protected:
    void initPage() override;
    std::vector<std::pair<QString, QString>> shortcutCodes() const override;
    void afterShortcuts(QString& text, int& caret, const std::vector<int>& replaced) override;
    void afterDelete() override;
    void onEntryChosen() override;

  private:
    // Puts `root` at the start in place of "<Current Folder>/" and the page's last root.
    void putRoot(const QString& root);
    void onUseFolder();

    QPushButton* currentFolder_ = nullptr;
    QPushButton* addSlash_ = nullptr;
    QPushButton* useFolder_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> placeholderButtons_;
};

} // namespace tavrin
