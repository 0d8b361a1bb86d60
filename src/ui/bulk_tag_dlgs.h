// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the bulk tag commands: Covers From Folder (which image names, the size to fit),
// Replace (fields, find, replace with, regular expression, letter case) and Import From Text
// (a format and a text, with a table of what each selected file gets). Each only collects its
// inputs; the main window plans and runs the operation.
#include <QDialog>
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "ops/cover_art.h"
#include "ops/find_replace.h"
#include "ops/import_text.h"
#include "tags/tag_fields.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tavrin {

class CCoverFromFolderDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CCoverFromFolderDlg(QWidget* parent = nullptr);
    QLineEdit* namesEdit() const { return names_; }
    QCheckBox* scaleBox() const { return scale_; }
    QSpinBox* sizeBox() const { return size_; }
    // The options as entered (names split at commas, blanks trimmed, empty ones dropped).
    CoverFromFolderOptions options() const;

  private:
    QLineEdit* names_ = nullptr;
    QCheckBox* scale_ = nullptr;
    QSpinBox* size_ = nullptr;
};

class CReplaceDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CReplaceDlg(QWidget* parent = nullptr);
    // The check box of a field name (ReplaceFieldNames), null for another name.
    QCheckBox* fieldBox(const std::string& name) const;
    QLineEdit* findEdit() const { return find_; }
    QLineEdit* withEdit() const { return with_; }
    QCheckBox* regexBox() const { return regex_; }
    QCheckBox* caseBox() const { return case_; }
    QLabel* errorLabel() const { return error_; }
    // The fields ticked (FileName apart).
    FieldSet fields() const;
    bool fileName() const;
    // The replacer of the texts entered; throws ReplaceError.
    TextReplacer replacer() const;
    // OK: checks the inputs (a field ticked, a valid find text) and says what is wrong in the
    // dialog instead of closing.
    void accept() override;

  private:
    std::vector<QCheckBox*> fields_;
    QLineEdit* find_ = nullptr;
    QLineEdit* with_ = nullptr;
    QCheckBox* regex_ = nullptr;
    QCheckBox* case_ = nullptr;
    QLabel* error_ = nullptr;
};

class CImportTextDlg : public QDialog {
    Q_OBJECT
  public:
    enum Column { colFile = 0, colLine = 1, colFields = 2 };
    // `files`: the paths of the selected rows in list order; `columnNames`: the list's headers.
    CImportTextDlg(std::vector<std::string> files, std::vector<std::string> columnNames,
                   QWidget* parent = nullptr);
    QLineEdit* formatEdit() const { return format_; }
    QPlainTextEdit* textEdit() const { return text_; }
    QTableWidget* table() const { return table_; }
    QLabel* summary() const { return summary_; }
    QPushButton* okButton() const { return ok_; }
    // Reads the file into the text box (UTF-8; a line that is not UTF-8 is read in the ID3v1
    // code page and its file's Status says so); false with a message when it cannot be read.
    bool loadFile(const QString& path);
    // The lines as parsed now.
    const ImportText& parsed() const { return parsed_; }
    // Parses the text again and fills the table: one row per file and per line without a
    // file; a line that does not match, a file without a line and a line without a file are
    // flagged. OK is enabled when at least one file gets a matching line.
    void updatePreview();

  private:
    std::vector<std::string> files_;
    std::vector<std::string> columnNames_;
    ImportText parsed_;
    // The file loaded and its text as the box showed it: while the box still shows that text,
    // the file's own bytes are parsed (so the lines read in the code page are known).
    std::string loadedBytes_;
    QString loadedText_;
    QLineEdit* format_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace tavrin
