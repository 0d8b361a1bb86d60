// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CFormatListPage: what the two format pages of the "Custom Format Options" window share — the
// format edit box with its shortcut codes, the separator drop-down, the list of stored
// formats and the buttons that store, empty, delete, edit and move its entries.
//
// Shortcut codes: whenever the edit box's text changes (typed or inserted by a button), the
// first occurrence of each code the page knows is replaced by its placeholder, one code after
// the other, until none is left ("*1" becomes "<Artist>").
#include <QString>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavrin {

class Notifier;

class CFormatListPage : public QWidget {
    Q_OBJECT
  public:
    explicit CFormatListPage(Notifier& notifier, QWidget* parent = nullptr);

    // The page's members (set by the caller before the sheet is shown, read back after OK).
    std::string formatText;    // the text of the edit box
    std::string separatorText; // the text of the separator drop-down
    std::vector<std::string> storedFormats;

    // Builds the controls and shows the members the first time the page is shown.
    void create();
    bool isCreated() const { return created_; }

    // Parses the edit box's text; when it is valid and no stored entry equals it (letter case
    // ignored) it becomes the first entry; the equal (or new) entry is selected. Returns
    // whether the format is valid (the parser has told the user why not).
    virtual bool StoreFormat() = 0;
    // OK and Apply: StoreFormat, and when valid the list's entries become storedFormats.
    bool apply();

    QLineEdit* formatEdit() const { return edit_; }
    QComboBox* separatorBox() const { return separator_; }
    QListWidget* formatList() const { return list_; }
    QPushButton* addSeparatorButton() const { return addSeparator_; }
    QPushButton* storeButton() const { return store_; }
    QPushButton* emptyButton() const { return empty_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* editButton() const { return editFormat_; }
    QPushButton* moveUpButton() const { return moveUp_; }
    QPushButton* moveDownButton() const { return moveDown_; }

    // The entries of the stored-format list, top to bottom.
    std::vector<std::string> listEntries() const;
    // The first entry equal to `text` without regard to letter case, -1 when none.
    int findEntry(const QString& text) const;

  signals:
    void changed();

  protected:
    // Page-specific construction (layout, extra controls); runs after the shared controls
    // exist and before the members are shown.
    virtual void initPage() = 0;
    // The shortcut codes of the page, in replacement order, with their placeholders.
    virtual std::vector<std::pair<QString, QString>> shortcutCodes() const = 0;
    // After the shortcut codes were replaced in `text`: the page's own rules; `caret` follows.
    virtual void afterShortcuts(QString& text, int& caret, const std::vector<int>& replaced);
    // "E&mpty", "&Delete Format", a chosen list entry: the page-specific part.
    virtual void onEmptied() {}
    virtual void afterDelete() = 0;
    virtual void onEntryChosen() = 0;

    // Replaces the selection of the edit box (or inserts at the caret) and focuses it.
    void insertText(const QString& text);
    // Sets the edit box's text (shortcut rules apply) and formatText.
    void setEditText(const QString& text, int caret = -1);
    // Selects a row without treating it as the user's choice (-1: none).
    void selectRow(int row);
    // The second half of StoreFormat for a valid text: selects the entry equal to `text`
    // (letter case ignored), inserting it first when there is none. Returns its row.
    int storeEntry(const QString& text);
    void focusEditAtEnd();

    Notifier& notifier_;

  private:
    void onTextChanged(const QString& text);
    void onDelete();
    void onEditFormat();
    void onMove(int delta);
    void onRowChosen(int row);

    bool created_ = false;
    bool inTextChange_ = false;
    bool programmaticSelect_ = false;
    QLineEdit* edit_ = nullptr;
    QComboBox* separator_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* addSeparator_ = nullptr;
    QPushButton* store_ = nullptr;
    QPushButton* empty_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* editFormat_ = nullptr;
    QPushButton* moveUp_ = nullptr;
    QPushButton* moveDown_ = nullptr;
};

} // namespace tavrin
