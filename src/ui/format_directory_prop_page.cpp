// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/format_directory_prop_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/open_dlg.h"

namespace tavrin {

namespace {

// Holds the replacement folder picker; while it is empty, chooseFolder() runs the real dialog.
CDirectoryPropPage::FolderChooser& folderChooser() {
    static CDirectoryPropPage::FolderChooser instance;
    return instance;
}

std::optional<QString> chooseFolder(const QString& start, QWidget* parent) {
    if (folderChooser())
        return folderChooser()(start, parent);
    COpenDlg dlg(parent);
    dlg.initialFolder = start;
    dlg.hideRecurse = true;
    if (!dlg.run())
        return std::nullopt;
    return dlg.folderPath;
}

const QString kRoot = QString::fromLatin1(kCurrentFolderRoot);

// Removes the first occurrence wherever it stands, not just at the start. `what` is empty while
// rootText has not been set, and the text then stays unchanged.
void removeFirst(QString& text, const QString& what) {
    if (what.isEmpty())
        return;
    if (const qsizetype at = text.indexOf(what); at >= 0)
        text.remove(at, what.size());
}

} // namespace

// Returns the picker that was set before, so a caller can put it back when done.
CDirectoryPropPage::FolderChooser CDirectoryPropPage::SetFolderChooser(FolderChooser chooser) {
    FolderChooser previous = std::move(folderChooser());
    folderChooser() = std::move(chooser);
    return previous;
}

CDirectoryPropPage::CDirectoryPropPage(Notifier& notifier, QWidget* parent)
    : CFormatListPage(notifier, parent) {}

// The table has no "*8": these codes are replaced where they stand, whereas the root has to move
// to the start, which afterShortcuts() does.
std::vector<std::pair<QString, QString>> CDirectoryPropPage::shortcutCodes() const {
    return {{QStringLiteral("*1"), QStringLiteral("<Artist>")},
            {QStringLiteral("*3"), QStringLiteral("<Album>")},
            {QStringLiteral("*4"), QStringLiteral("<Year>")},
            {QStringLiteral("*5"), QStringLiteral("<Comment>")},
            {QStringLiteral("*7"), QStringLiteral("<Genre>")},
            {QStringLiteral("*0"), QStringLiteral("<Ignore>")}};
}

// Gives null for a code without a button here, such as 2 or 6.
QPushButton* CDirectoryPropPage::placeholderButton(int code) const {
    for (const auto& [c, b] : placeholderButtons_)
        if (c == code)
            return b;
    return nullptr;
}

void CDirectoryPropPage::initPage() {
    auto* create = new QGroupBox(QStringLiteral("Create/Edit Directory Format"), this);
    auto makeButton = [create](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, create);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    currentFolder_ =
        makeButton(QStringLiteral("<Current Folder> = *8"), QStringLiteral("currentFolderButton"));
    // Levels are separated by '/' on this system: the button adds one.
    addSlash_ = makeButton(QStringLiteral("Add /"), QStringLiteral("addSlashButton"));
    addSlash_->setToolTip(QStringLiteral("Insert the level separator '/'"));
    useFolder_ = makeButton(QStringLiteral("Use Folder"), QStringLiteral("useFolderButton"));
    // putRoot() still needs the old rootText to find the root it replaces, so the new value is
    // assigned after it.
    connect(currentFolder_, &QPushButton::clicked, this, [this] {
        putRoot(kRoot);
        rootText = kCurrentFolderRoot;
        formatEdit()->setFocus();
    });
    connect(addSlash_, &QPushButton::clicked, this, [this] { insertText(QStringLiteral("/")); });
    connect(useFolder_, &QPushButton::clicked, this, &CDirectoryPropPage::onUseFolder);

    struct Ph {
        int code;
        const char* caption;
        const char* text;
    };
    static const Ph placeholders[] = {
        {1, "<Artist> = *1", "<Artist>"}, {3, "<Album> = *3", "<Album>"},
        {4, "<Year> = *4", "<Year>"},     {5, "<Comment> = *5", "<Comment>"},
        {7, "<Genre> = *7", "<Genre>"},   {0, "<Ignore> = *0", "<Ignore>"}};
    auto* phGrid = new QGridLayout;
    phGrid->addWidget(currentFolder_, 0, 0);
    phGrid->addWidget(addSlash_, 0, 1);
    phGrid->addWidget(useFolder_, 0, 2);
    int i = 0;
    for (const Ph& ph : placeholders) {
        QPushButton* b = makeButton(QString::fromLatin1(ph.caption),
                                    QStringLiteral("placeholderButton%1").arg(ph.code));
        const QString text = QString::fromLatin1(ph.text);
        connect(b, &QPushButton::clicked, this, [this, text] { insertText(text); });
        placeholderButtons_.emplace_back(ph.code, b);
        // Three buttons to a row below the root buttons in row 0: the fifth one, i = 4, lands in
        // row 2, column 1.
        phGrid->addWidget(b, 1 + i / 3, i % 3);
        ++i;
    }

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(formatEdit(), 1);
    editRow->addWidget(storeButton());
    editRow->addWidget(emptyButton());
    auto* sepRow = new QHBoxLayout;
    sepRow->addWidget(addSeparatorButton());
    sepRow->addWidget(separatorBox(), 1);
    sepRow->addStretch(1);
    auto* createLayout = new QVBoxLayout(create);
    createLayout->addLayout(editRow);
    createLayout->addLayout(phGrid);
    createLayout->addLayout(sepRow);

    auto* stored = new QGroupBox(QStringLiteral("Stored Directory Formats"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(deleteButton());
    buttons->addWidget(editButton());
    buttons->addWidget(moveUpButton());
    buttons->addWidget(moveDownButton());
    buttons->addStretch(1);
    auto* storedLayout = new QHBoxLayout(stored);
    storedLayout->addWidget(formatList(), 1);
    storedLayout->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(create);
    layout->addWidget(stored, 1);
}

// Each pass takes out one "*8" and any root marker, then puts the marker in front, so the text
// ends up with it once at the start. The caret is tracked through both removals. With "<Current
// Folder>/" (17 characters) and "<Current Folder>/ab*8", the code is found at 19; removing the
// marker moves pos to 2, and putting it back gives a caret of 19, right after "ab".
void CDirectoryPropPage::afterShortcuts(QString& text, int& caret, const std::vector<int>&) {
    // "*8": the root marker goes to the start; the page's last root stays.
    for (qsizetype at = text.indexOf(QStringLiteral("*8")); at >= 0;
         at = text.indexOf(QStringLiteral("*8"))) {
        text.remove(at, 2);
        int pos = int(at);
        if (const qsizetype cf = text.indexOf(kRoot); cf >= 0) {
            text.remove(cf, kRoot.size());
            // The minimum covers a code typed inside the marker itself: with the code at 8, just 8
            // characters of the marker lie before pos, so it drops to 0 and not below.
            if (cf < pos)
                pos -= int(std::min<qsizetype>(kRoot.size(), pos - cf));
        }
        text.prepend(kRoot);
        caret = pos + int(kRoot.size());
    }
}

// Both possible old roots go before the new one is added, so switching roots does not stack them.
// With rootText "/music/", putting "/data/" on "/music/<Artist>" gives "/data/<Artist>" and
// position 6, just behind the root. The caller updates rootText.
void CDirectoryPropPage::putRoot(const QString& root) {
    QString text = formatEdit()->text();
    removeFirst(text, kRoot);
    removeFirst(text, QString::fromStdString(rootText));
    text.prepend(root);
    setEditText(text, int(root.size()));
}

void CDirectoryPropPage::onUseFolder() {
    const std::optional<QString> chosen = chooseFolder(QString::fromStdString(lastFolder), this);
    if (!chosen)
        return;
    QString folder = *chosen;
    // Brings the folder to exactly one closing slash: "/music//" becomes "/music/". The file
    // system root is stripped to an empty text and gets its slash back.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    folder += QLatin1Char('/');
    lastFolder = folder.toStdString();
    putRoot(folder);
    rootText = lastFolder;
    formatEdit()->setFocus();
}

// The parse result and its source text are replaced together even when parsing fails, so dirFormat
// and dirFormatText stay a matching pair. A failed format does not reach the list, and the caller
// learns of it from the return value.
bool CDirectoryPropPage::StoreFormat() {
    formatText = formatEdit()->text().toStdString();
    CDirectoryFormatParser parser(formatText, notifier_);
    const bool valid = parser.Parse();
    dirFormat = parser.result;
    dirFormatText = formatText;
    if (!valid)
        return false;
    storeEntry(QString::fromStdString(formatText));
    focusEditAtEnd();
    return true;
}

// Runs the whole store step, so the parse result follows what the edit line holds after the
// deletion.
void CDirectoryPropPage::afterDelete() {
    StoreFormat();
}

void CDirectoryPropPage::onEntryChosen() {
    StoreFormat();
}

} // namespace tavrin
