// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/format_prop_sheet.h"

#include <QScrollArea>
#include <QScrollBar>

#include "ui/fit_to_screen.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "catalogue/settings_store.h"
#include "format/format_parser.h"
#include "ui/format_directory_prop_page.h"
#include "ui/format_filename_prop_page.h"
#include "ui/format_filerename_prop_page.h"

namespace tavrin {

CFormatPropSheet::CFormatPropSheet(const QString& caption, Notifier& notifier, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setObjectName(QStringLiteral("formatSheet"));
    tabs_ = new QTabWidget(this);
    filename_ = new CFilenamePropPage(notifier);
    directory_ = new CDirectoryPropPage(notifier);
    rename_ = new CFilerenamePropPage;
    tabs_->addTab(filename_, QStringLiteral("Filename Format"));
    tabs_->addTab(directory_, QStringLiteral("Directory Format"));
    tabs_->addTab(rename_, QStringLiteral("File Rename"));

    buttons_ = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    applyButton()->setEnabled(false);
    connect(buttons_, &QDialogButtonBox::accepted, this, &CFormatPropSheet::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &CFormatPropSheet::reject);
    connect(applyButton(), &QPushButton::clicked, this, [this] {
        if (applyPages())
            applyButton()->setEnabled(false);
    });
    auto markChanged = [this] { applyButton()->setEnabled(true); };
    connect(filename_, &CFormatListPage::changed, this, markChanged);
    connect(directory_, &CFormatListPage::changed, this, markChanged);
    connect(rename_, &CFilerenamePropPage::changed, this, markChanged);
    connect(tabs_, &QTabWidget::currentChanged, this, &CFormatPropSheet::createPage);

    // The pages scroll when the screen is too small for them (OK and Cancel stay in view).
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(tabs_);
    // As wide as the widest page (only the height scrolls).
    scroll->setMinimumWidth(tabs_->minimumSizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons_);
    resize(620, 520);
    FitToScreen(this);
}

QPushButton* CFormatPropSheet::okButton() const {
    return buttons_->button(QDialogButtonBox::Ok);
}
QPushButton* CFormatPropSheet::cancelButton() const {
    return buttons_->button(QDialogButtonBox::Cancel);
}
QPushButton* CFormatPropSheet::applyButton() const {
    return buttons_->button(QDialogButtonBox::Apply);
}

void CFormatPropSheet::createPage(int index) {
    const bool applyWasEnabled = applyButton()->isEnabled();
    // The case numbers follow the order of the addTab calls; create() returns at once for a page
    // already built.
    switch (index) {
    case 0:
        filename_->create();
        break;
    case 1:
        directory_->create();
        break;
    case 2:
        rename_->create();
        break;
    default:
        break;
    }
    // A page's controls are made while the page is already shown: show them too, and let
    // the sheet see the page's size.
    if (QWidget* page = tabs_->widget(index)) {
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->show();
    }
    tabs_->updateGeometry();
    applyButton()->setEnabled(applyWasEnabled); // showing a page changes nothing
}

void CFormatPropSheet::showEvent(QShowEvent* event) {
    // No currentChanged reaches createPage for the tab that is open at first, so that page is
    // built here.
    createPage(tabs_->currentIndex());
    QDialog::showEvent(event);
}

// Pages are applied in tab order up to the first refusal. If the directory page refuses, the
// filename page's members are already updated, but accept() then leaves the dialog open. A page
// never built returns true.
bool CFormatPropSheet::applyPages() {
    if (!filename_->apply()) {
        tabs_->setCurrentWidget(filename_);
        return false;
    }
    if (!directory_->apply()) {
        tabs_->setCurrentWidget(directory_);
        return false;
    }
    return rename_->apply();
}

void CFormatPropSheet::accept() {
    if (applyPages())
        QDialog::accept();
}

namespace {

// A selection of -1 or one past the end, such as 3 for three entries, gives an empty text.
std::string selectedEntry(const std::vector<std::string>& list, int selection) {
    return selection >= 0 && selection < int(list.size()) ? list[selection] : std::string();
}

// Compares as CFormatListPage::findEntry does, so an index found here is the row the page would
// select.
int findEqual(const std::vector<std::string>& list, const std::string& text) {
    const QString t = QString::fromStdString(text);
    for (int i = 0; i < int(list.size()); ++i)
        if (QString::fromStdString(list[i]).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

void LoadFormatSheet(CFormatPropSheet& sheet, const Settings& s) {
    NullNotifier quiet; // the active formats were checked when they were loaded
    CFilenamePropPage& fp = sheet.filenamePage();
    // The edit box shows the selected list entry, while the pattern comes from the active format;
    // with no valid selection the box is empty and patternText still holds the active format.
    fp.formatText = selectedEntry(s.ffList, s.ffSelection);
    CFormatParser fparser(s.filenameFormat, quiet);
    fparser.Parse();
    fp.pattern = fparser.result;
    fp.patternText = s.filenameFormat;
    fp.storedFormats = s.ffList;

    CDirectoryPropPage& dp = sheet.directoryPage();
    dp.formatText = selectedEntry(s.dfList, s.dfSelection);
    CDirectoryFormatParser dparser(s.dirFormat, quiet);
    dparser.Parse();
    dp.dirFormat = dparser.result;
    dp.dirFormatText = s.dirFormat;
    dp.storedFormats = s.dfList;

    CFilerenamePropPage& rp = sheet.renamePage();
    rp.useLeadingZeros = s.bUseLZero;
    rp.zeros1to9 = s.leadzero1;
    rp.zeros10to99 = s.leadzero2;
    rp.appendBitrate = s.bappendbit;
    rp.appendMode = s.bappendmode;
}

void TakeFormatSheet(const CFormatPropSheet& sheet, Settings& s) {
    const CFilenamePropPage& fp = sheet.filenamePage();
    s.filenameFormat = fp.patternText;
    s.ffList = fp.storedFormats;
    // The index is looked up in the list just taken over. Of entries that differ only in letter
    // case the first wins, so selection 1 of "A", "a" comes back as 0.
    s.ffSelection = findEqual(s.ffList, fp.formatText);

    const CFilerenamePropPage& rp = sheet.renamePage();
    s.bUseLZero = rp.useLeadingZeros;
    s.leadzero1 = rp.zeros1to9.substr(0, 3);
    s.leadzero2 = rp.zeros10to99.substr(0, 3);
    s.bappendbit = rp.appendBitrate;
    s.bappendmode = rp.appendMode;

    const CDirectoryPropPage& dp = sheet.directoryPage();
    s.dirFormat = dp.dirFormatText;
    s.dfList = dp.storedFormats;
    s.dfSelection = findEqual(s.dfList, dp.formatText);
}

bool RunFormatOptions(Settings& settings, Notifier& notifier, QWidget* parent) {
    CFormatPropSheet sheet(QStringLiteral("Custom Format Options"), notifier, parent);
    LoadFormatSheet(sheet, settings);
    // Apply followed by Cancel also ends here, and what Apply put in the pages' members is dropped
    // with the sheet.
    if (sheet.exec() != QDialog::Accepted)
        return false;
    TakeFormatSheet(sheet, settings);
    return true;
}

} // namespace tavrin
