// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CFormatPropSheet: the "Custom Format Options" window — pages "Filename Format",
// "Directory Format" and "File Rename" with OK, Cancel and Apply. A page is built the first
// time it is shown; a page never shown keeps the values it was given. OK and Apply refuse an
// invalid format on a shown format page (the sheet stays open on it).
#include <QDialog>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace tavrin {

class Notifier;
struct Settings;
class CFilenamePropPage;
class CDirectoryPropPage;
class CFilerenamePropPage;

class CFormatPropSheet : public QDialog {
    Q_OBJECT
  public:
    // The parsers' messages go to `notifier`.
    CFormatPropSheet(const QString& caption, Notifier& notifier, QWidget* parent = nullptr);

    CFilenamePropPage& filenamePage() const { return *filename_; }
    CDirectoryPropPage& directoryPage() const { return *directory_; }
    CFilerenamePropPage& renamePage() const { return *rename_; }
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;
    QPushButton* applyButton() const;

    // Runs OK/Apply on every shown page; false when one refused (it is then shown).
    bool applyPages();

  public slots:
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void createPage(int index);

    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    CFilenamePropPage* filename_;
    CDirectoryPropPage* directory_;
    CFilerenamePropPage* rename_;
};

// The main window's side: hands the formats, their lists and the rename options of the
// settings to the sheet, shows it modally and, when the user presses OK, takes them back into
// the settings (the active formats, the lists and their selected entries, the rename
// options). Returns true on OK; on Cancel the settings are untouched.
bool RunFormatOptions(Settings& settings, Notifier& notifier, QWidget* parent);

// The two halves of RunFormatOptions, for callers and tests that drive the sheet themselves.
void LoadFormatSheet(CFormatPropSheet& sheet, const Settings& settings);
void TakeFormatSheet(const CFormatPropSheet& sheet, Settings& settings);

} // namespace tavrin
