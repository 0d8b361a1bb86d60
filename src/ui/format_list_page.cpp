// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/format_list_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/notifier.h"

namespace tavrin {

CFormatListPage::CFormatListPage(Notifier& notifier, QWidget* parent)
    : QWidget(parent), notifier_(notifier) {}

void CFormatListPage::create() {
    if (created_)
        return;
    created_ = true;

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("formatEdit"));
    edit_->setMinimumWidth(380);
    separator_ = new QComboBox(this);
    separator_->setObjectName(QStringLiteral("separatorBox"));
    separator_->setEditable(true);
    separator_->setInsertPolicy(QComboBox::NoInsert);
    separator_->addItems({QStringLiteral(" - "), QStringLiteral("("), QStringLiteral(")"),
                          QStringLiteral("{"), QStringLiteral("}")});
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("formatList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto makeButton = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    addSeparator_ = makeButton(QStringLiteral("Add &Separator"), "addSeparatorButton");
    store_ = makeButton(QStringLiteral("Store &Format"), "storeButton");
    empty_ = makeButton(QStringLiteral("E&mpty"), "emptyButton");
    delete_ = makeButton(QStringLiteral("&Delete Format"), "deleteButton");
    editFormat_ = makeButton(QStringLiteral("&Edit Format"), "editButton");
    moveUp_ = makeButton(QStringLiteral("Move &up"), "moveUpButton");
    moveDown_ = makeButton(QStringLiteral("Move D&own"), "moveDownButton");

    connect(edit_, &QLineEdit::textChanged, this, &CFormatListPage::onTextChanged);
    connect(separator_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { separatorText = t.toStdString(); });
    connect(addSeparator_, &QPushButton::clicked, this,
            [this] { insertText(separator_->currentText()); });
    connect(store_, &QPushButton::clicked, this, [this] {
        StoreFormat();
        emit changed();
    });
    connect(empty_, &QPushButton::clicked, this, [this] {
        setEditText(QString());
        onEmptied();
        focusEditAtEnd();
    });
    connect(delete_, &QPushButton::clicked, this, &CFormatListPage::onDelete);
    connect(editFormat_, &QPushButton::clicked, this, &CFormatListPage::onEditFormat);
    connect(moveUp_, &QPushButton::clicked, this, [this] { onMove(-1); });
    connect(moveDown_, &QPushButton::clicked, this, [this] { onMove(+1); });
    connect(list_, &QListWidget::currentRowChanged, this, &CFormatListPage::onRowChosen);

    initPage();

    // Show the members.
    separator_->setCurrentIndex(0);
    separator_->setEditText(QStringLiteral(" - "));
    separatorText = " - ";
    programmaticSelect_ = true;
    for (const std::string& entry : storedFormats)
        list_->addItem(QString::fromStdString(entry));
    programmaticSelect_ = false;
    const QString text = QString::fromStdString(formatText);
    selectRow(list_->count() > 0 ? findEntry(text) : -1);
    // With the flag up onTextChanged returns at once: a stored "*1" stays "*1", and filling the
    // box emits no changed().
    const bool quiet = inTextChange_;
    inTextChange_ = true; // the members are shown as they are
    edit_->setText(text);
    inTextChange_ = quiet;
}

std::vector<std::string> CFormatListPage::listEntries() const {
    std::vector<std::string> out;
    for (int r = 0; r < list_->count(); ++r)
        out.push_back(list_->item(r)->text().toStdString());
    return out;
}

int CFormatListPage::findEntry(const QString& text) const {
    for (int r = 0; r < list_->count(); ++r)
        if (list_->item(r)->text().compare(text, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

bool CFormatListPage::apply() {
    if (!created_)
        return true;
    // These two are taken even when the format is then refused; storedFormats is not. The list is
    // read after StoreFormat because that may add an entry.
    formatText = edit_->text().toStdString();
    separatorText = separator_->currentText().toStdString();
    if (!StoreFormat())
        return false;
    storedFormats = listEntries();
    return true;
}

void CFormatListPage::selectRow(int row) {
    programmaticSelect_ = true;
    if (row < 0 || row >= list_->count()) {
        list_->clearSelection();
        list_->setCurrentRow(-1);
    } else {
        list_->setCurrentRow(row);
        list_->item(row)->setSelected(true);
    }
    programmaticSelect_ = false;
}

int CFormatListPage::storeEntry(const QString& text) {
    int row = findEntry(text);
    // An equal entry keeps its own spelling: with "<Artist>" listed, storing "<artist>" selects
    // that row and adds nothing.
    if (row < 0) {
        programmaticSelect_ = true;
        list_->insertItem(0, text);
        programmaticSelect_ = false;
        row = 0;
    }
    selectRow(row);
    return row;
}

void CFormatListPage::focusEditAtEnd() {
    edit_->setFocus();
    edit_->setCursorPosition(int(edit_->text().size()));
}

void CFormatListPage::insertText(const QString& text) {
    edit_->insert(text); // replaces the selection, or inserts at the caret
    edit_->setFocus();
}

void CFormatListPage::setEditText(const QString& text, int caret) {
    edit_->setText(text);
    if (caret >= 0)
        edit_->setCursorPosition(caret);
    // Read back from the box because setText runs onTextChanged, which may have rewritten the
    // text; this also covers an unchanged text, for which no signal comes.
    formatText = edit_->text().toStdString();
}

void CFormatListPage::afterShortcuts(QString&, int&, const std::vector<int>&) {}

void CFormatListPage::onTextChanged(const QString& newText) {
    if (inTextChange_)
        return;
    inTextChange_ = true;
    QString text = newText;
    int caret = edit_->cursorPosition();
    std::vector<int> replaced;
    bool again = true;
    // Each pass replaces at most one occurrence of each code, so "*1*1" takes two passes and a
    // third that finds nothing. The loop ends only if no placeholder brings a code back.
    while (again) {
        again = false;
        for (const auto& [code, placeholder] : shortcutCodes()) {
            const qsizetype at = text.indexOf(code);
            if (at < 0)
                continue;
            text.replace(at, code.size(), placeholder);
            // A caret behind the code's start moves with the text, and one inside the code lands
            // after the placeholder. For "ab*1" becoming "ab<Artist>", a caret at 4 gives max(10,
            // 4 + 6) = 10 and one at 3 gives max(10, 9) = 10.
            if (caret > at)
                caret = std::max(int(at + placeholder.size()),
                                 caret + int(placeholder.size() - code.size()));
            replaced.push_back(code.mid(1).toInt());
            again = true;
        }
    }
    afterShortcuts(text, caret, replaced);
    // setText moves the caret to the end and clears the undo history, so it is called only when
    // the text differs.
    if (text != edit_->text()) {
        edit_->setText(text);
        edit_->setCursorPosition(std::clamp(caret, 0, int(text.size())));
    }
    formatText = text.toStdString();
    inTextChange_ = false;
    emit changed();
}

void CFormatListPage::onDelete() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = list_->row(selected.front());
    programmaticSelect_ = true;
    delete list_->takeItem(row);
    programmaticSelect_ = false;
    // The entry above is selected next; deleting row 0 selects the new row 0, and deleting the
    // last remaining entry gives -1 and an empty edit box.
    const int next = row > 0 ? row - 1 : (list_->count() > 0 ? 0 : -1);
    selectRow(next);
    setEditText(next >= 0 ? list_->item(next)->text() : QString());
    afterDelete();
    list_->setFocus();
    emit changed();
}

// Takes the selected entry off the list and leaves the edit box as it is, so its text can be
// changed there and stored again. The flag keeps a neighbouring entry from replacing that text.
void CFormatListPage::onEditFormat() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    programmaticSelect_ = true;
    delete list_->takeItem(list_->row(selected.front()));
    programmaticSelect_ = false;
    selectRow(-1);
    focusEditAtEnd();
    emit changed();
}

void CFormatListPage::onMove(int delta) {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    const int n = list_->count();
    const int row = list_->row(selected.front());
    int to = row + delta;
    if (to < 0)
        to = n - 1; // the first entry moved up goes to the end
    else if (to >= n)
        to = 0; // the last entry moved down goes to the top
    programmaticSelect_ = true;
    // takeItem hands the item over without deleting it. With three entries, moving row 0 up gives
    // -1, so `to` is 2, which is the end of the two that remain.
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(to, item);
    programmaticSelect_ = false;
    selectRow(to);
    emit changed();
}

void CFormatListPage::onRowChosen(int row) {
    if (programmaticSelect_ || row < 0)
        return;
    // The text is set first so that the page's onEntryChosen finds the new formatText.
    setEditText(list_->item(row)->text());
    onEntryChosen();
    emit changed();
}

} // namespace tavrin
