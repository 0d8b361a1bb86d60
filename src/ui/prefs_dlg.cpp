// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_dlg.h"

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "ui/fit_to_screen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/prefs_sub_dlg.h"

namespace tavrin {

CPrefsDlg::CPrefsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("preferencesDialog"));
    setModal(true);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("pageTree"));
    tree_->setAccessibleName(tr("Preference pages"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setMinimumWidth(180);
    tree_->setMaximumWidth(230);
    tree_->header()->setStretchLastSection(true);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok_, &QPushButton::clicked, this, &CPrefsDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CPrefsDlg::reject);

    // The caption bar over the pages: the page's name at the left, the constant text at the
    // right.
    auto* caption = new QFrame(this);
    caption->setObjectName(QStringLiteral("captionBar"));
    caption->setAutoFillBackground(true);
    QPalette pal = caption->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
    caption->setPalette(pal);
    pageName_ = new QLabel(caption);
    pageName_->setObjectName(QStringLiteral("pageName"));
    QFont bold = pageName_->font();
    bold.setBold(true);
    pageName_->setFont(bold);
    constant_ = new QLabel(caption);
    constant_->setObjectName(QStringLiteral("constantText"));
    constant_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(8, 3, 8, 3);
    captionLayout->addWidget(pageName_, 1);
    captionLayout->addWidget(constant_);

    // The pages scroll when the screen is too small for them (OK and Cancel stay in view).
    auto* stackScroll = scroll_ = new QScrollArea(this);
    stackScroll->setObjectName(QStringLiteral("pageScroll"));
    stackScroll->setAccessibleName(tr("Preferences of the chosen page"));
    stackScroll->setWidgetResizable(true);
    stackScroll->setFrameShape(QFrame::NoFrame);
    stackScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("pageStack"));
    stackScroll->setWidget(stack_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* left = new QVBoxLayout;
    left->addWidget(tree_, 1);
    left->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(caption);
    right->addWidget(stackScroll, 1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);

    connect(tree_, &QTreeWidget::currentItemChanged, this, &CPrefsDlg::onTreeSelection);
    resize(760, 520);
    FitToScreen(this);
}

CPrefsDlg::~CPrefsDlg() = default;

void CPrefsDlg::AddPage(CSAPrefsSubDlg* page, const QString& caption, CSAPrefsSubDlg* parentPage) {
    QTreeWidgetItem* item = nullptr;
    const Entry* parentEntry = parentPage ? entryOf(parentPage) : nullptr;
    if (parentEntry)
        item = new QTreeWidgetItem(parentEntry->item, QStringList(caption));
    else
        item = new QTreeWidgetItem(tree_, QStringList(caption));
    page->setParent(stack_);
    page->hide();
    // As wide as the widest page (only the height scrolls).
    scroll_->setMinimumWidth(
        std::max(scroll_->minimumWidth(), page->minimumSizeHint().width() +
                                              scroll_->verticalScrollBar()->sizeHint().width()));
    FitToScreen(this);
    entries_.push_back({page, caption, item});
}

void CPrefsDlg::SetConstantText(const QString& text) {
    constantText_ = text;
    constant_->setText(text);
}

const QString& CPrefsDlg::constantText() const {
    return constantText_;
}

void CPrefsDlg::SetTitle(const QString& text) {
    setWindowTitle(text);
}

void CPrefsDlg::SetStartPage(CSAPrefsSubDlg* page) {
    start_ = page;
}

QString CPrefsDlg::pageTitleText() const {
    return pageName_->text();
}

std::vector<CSAPrefsSubDlg*> CPrefsDlg::pages() const {
    std::vector<CSAPrefsSubDlg*> out;
    for (const Entry& e : entries_)
        out.push_back(e.page);
    return out;
}

QString CPrefsDlg::captionOf(const CSAPrefsSubDlg* page) const {
    const Entry* e = entryOf(page);
    // A page that was not added yields an empty string.
    return e ? e->caption : QString();
}

const CPrefsDlg::Entry* CPrefsDlg::entryOf(const CSAPrefsSubDlg* page) const {
    for (const Entry& e : entries_)
        if (e.page == page)
            return &e;
    return nullptr;
}

const CPrefsDlg::Entry* CPrefsDlg::entryOf(const QTreeWidgetItem* item) const {
    for (const Entry& e : entries_)
        if (e.item == item)
            return &e;
    return nullptr;
}

void CPrefsDlg::selectInTree(CSAPrefsSubDlg* page) {
    const Entry* e = entryOf(page);
    if (!e)
        return;
    // setCurrentItem emits currentItemChanged, which would lead through onTreeSelection back into
    // showPage; the flag stops that loop.
    inTreeUpdate_ = true;
    // Ancestors are expanded so that a nested page's item can be seen.
    for (QTreeWidgetItem* p = e->item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree_->setCurrentItem(e->item);
    e->item->setSelected(true);
    tree_->scrollToItem(e->item);
    inTreeUpdate_ = false;
}

bool CPrefsDlg::showPage(CSAPrefsSubDlg* page) {
    const Entry* e = entryOf(page);
    if (!e)
        return false;
    // Showing the current page again asks it nothing. When it refuses to be left, the tree has
    // already moved to the clicked item, so the selection is put back to match the page still on
    // display.
    if (current_ && current_ != page && !current_->takeValues()) {
        selectInTree(current_);
        return false;
    }
    // Creation happens once, on first display; later visits find the page in the stack with its
    // edits intact.
    if (!page->isCreated()) {
        page->create();
        stack_->addWidget(page);
    }
    stack_->setCurrentWidget(page);
    page->show();
    current_ = page;
    pageName_->setText(e->caption);
    selectInTree(page);
    return true;
}

void CPrefsDlg::onTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (inTreeUpdate_ || !current)
        return;
    if (const Entry* e = entryOf(current))
        showPage(e->page);
}

void CPrefsDlg::showEvent(QShowEvent* event) {
    // Runs only while no page is current, so showing the dialog again keeps the last page. Without
    // a start page, the first one added is used.
    if (!current_ && !entries_.empty())
        showPage(start_ ? start_ : entries_.front().page);
    QDialog::showEvent(event);
}

void CPrefsDlg::keyPressEvent(QKeyEvent* event) {
    // F1 anywhere in the window reaches the page shown.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (current_)
            current_->onHelp();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CPrefsDlg::accept() {
    // Every page that exists gives up its values first; one that refuses is shown and the
    // dialog stays open.
    for (const Entry& e : entries_) {
        if (e.page->isCreated() && !e.page->takeValues()) {
            // If the refusing page is already on display, there is nothing to switch.
            if (current_ != e.page) {
                current_ = nullptr; // the refusing page is shown without asking the current one
                showPage(e.page);
            }
            return;
        }
    }
    // Pages that were not created are skipped, since their onOK would read widgets that do not
    // exist yet.
    for (const Entry& e : entries_)
        if (e.page->isCreated())
            e.page->onOK();
    QDialog::accept();
}

void CPrefsDlg::reject() {
    // Escape arrives here too, because QDialog's key handling calls reject().
    for (const Entry& e : entries_)
        if (e.page->isCreated())
            e.page->onCancel();
    QDialog::reject();
}

} // namespace tavrin
