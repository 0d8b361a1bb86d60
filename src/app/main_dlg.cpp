// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/anchor_layout.h"
#include "ui/dialog_units.h"
#include "ui/id3v1_list_dlg.h"
#include "ui/id3v2_list_dlg.h"
#include "ui/lyrics_dlg.h"
#include "ui/mpeg_info_dlg.h"
#include "ui/picture_dlg.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

// The main window: its controls, the companion views and the tab logic. The command table
// and menus, the settings round trip, the format controls, loading and the batches each have
// a file of their own (main_dlg_*.cpp).

namespace tavrin {

namespace {

// A tab page container: Esc and Enter pressed in a page never reach the main window.
class CTabPage : public QWidget {
  public:
    explicit CTabPage(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};
// Runs `f` after each resize of `w`.
class ResizeHook : public QObject {
  public:
    ResizeHook(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            f_();
        return false;
    }

  private:
    std::function<void()> f_;
};

void OnResize(QWidget* w, std::function<void()> f) {
    new ResizeHook(w, std::move(f));
}

QIcon ProgramIcon() {
    QIcon icon(QStringLiteral(":/tavrin/tavrin.png"));
    return icon;
}

} // namespace

// ---------------------------------------------------------------------------------------

CMainDlg::CMainDlg(std::string settingsPath, QWidget* parent)
    : QMainWindow(parent), ready(session_.ready), settingsPath_(std::move(settingsPath)),
      session_(cat_, settings_, *this, *this) {
    setObjectName(QStringLiteral("CMainDlg"));
    setWindowTitle(QStringLiteral("Tavrin"));
    setWindowIcon(ProgramIcon());
    // A caption, a system menu, a sizing border, a minimize and a maximize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(true); // folders and MP3 files dropped anywhere on the window are loaded
    registerCommands();
    buildControls();
    buildMenu();
    updateCommandStates();
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::buildControls() {
    // The window: a row of buttons on top, then a splitter between the list and the lower
    // area (tab pages, status, MPEG info, formats). The controls keep their designed places
    // in dialog units; the designed size is the minimum, and a larger window gives its extra
    // height and width to the list and its extra width to the tab pages. The lower area
    // scrolls when the screen is too small for it.
    central_ = new QWidget(this);
    setCentralWidget(central_);
    DialogUnits du(font());
    auto* column = new QVBoxLayout(central_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolRow = new QWidget(central_);
    toolRow->setFixedHeight(du.y(36));
    toolRow->setMinimumWidth(du.x(315));
    column->addWidget(toolRow);

    addFilesButton_ = new QToolButton(toolRow);
    addFilesButton_->setObjectName(QStringLiteral("1065"));
    addFilesButton_->setText(tr("Add Files"));
    addFilesButton_->setIcon(ProgramIcon());
    addFilesButton_->setIconSize(QSize(du.y(16), du.y(16)));
    addFilesButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addFilesButton_->setFocusPolicy(Qt::StrongFocus);
    addFilesButton_->setGeometry(du.rect(4, 0, 50, 36));
    connect(addFilesButton_, &QToolButton::clicked, this, [this] { addFiles(); });

    auto button = [&](QWidget* parent, int id, const QString& text, const QRect& r) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        b->setGeometry(r);
        return b;
    };
    writeTagsButton_ = button(toolRow, 1052, tr("Write Tags"), du.rect(54, 0, 50, 36));
    connect(writeTagsButton_, &QPushButton::clicked, this, [this] { runCommand(cmdWriteTags); });
    kelvaneButton_ = button(toolRow, 1070, QStringLiteral("Kelvane"), du.rect(104, 0, 157, 36));
    connect(kelvaneButton_, &QPushButton::clicked, this, [this] { runCommand(cmdKelvane); });
    exitButton_ = button(toolRow, 1051, tr("Exit"), du.rect(261, 0, 50, 36));
    connect(exitButton_, &QPushButton::clicked, this, [this] { exitProgram(); });

    splitter_ = new QSplitter(Qt::Vertical, central_);
    splitter_->setObjectName(QStringLiteral("splitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(std::max(4, du.y(3)));
    column->addWidget(splitter_, 1);

    // The list: the group box, inset as designed, with the two pages over it.
    auto* listArea = new QWidget(splitter_);
    auto* listLayout = new QVBoxLayout(listArea);
    listLayout->setContentsMargins(du.x(4), 0, du.x(4), 0);
    listGroup_ = new QGroupBox(listArea);
    listGroup_->setObjectName(QStringLiteral("1073"));
    listGroup_->setMinimumHeight(du.y(60));
    listLayout->addWidget(listGroup_);
    splitter_->addWidget(listArea);

    // The lower area, designed from the top of the tab frame (y 202 in the window's units).
    lowerScroll_ = new QScrollArea(splitter_);
    lowerScroll_->setObjectName(QStringLiteral("lowerArea"));
    lowerScroll_->setAccessibleName(tr("Tags of the selected files"));
    lowerScroll_->setFrameShape(QFrame::NoFrame);
    lowerScroll_->setWidgetResizable(true);
    lower_ = new QWidget;
    const int top = 202;
    auto at = [&](int x, int y, int w, int h) { return du.rect(x, y - top, w, h); };
    lower_->setMinimumSize(du.x(508), du.y(342 - top));
    lower_->resize(lower_->minimumSize());

    tabFrame_ = new QGroupBox(lower_);
    tabFrame_->setObjectName(QStringLiteral("1012"));
    tabFrame_->setGeometry(at(5, 202, 244, 136));

    tabs_ = new QTabWidget(lower_);
    tabs_->setObjectName(QStringLiteral("1060"));
    tabs_->setGeometry(at(11, 208, 232, 125));
    tabs_->setDocumentMode(true);
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
    const char* tabNames[] = {"ID3v1.1", "ID3v2.x", "Lyrics", "Picture"};
    for (int i = 0; i < 4; ++i) {
        tabPages_[i] = new CTabPage(tabs_);
        tabPages_[i]->setObjectName(QStringLiteral("tabPage%1").arg(i));
        tabs_->addTab(tabPages_[i], QString::fromLatin1(tabNames[i]));
    }
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) { switchTab(); });
    v1Box_ = new CId3v1TagBox(tabPages_[0]);
    v2Box_ = new CId3v2TagBox(tabPages_[1]);
    lyrics_ = new CLyricsDlg(tabPages_[2]);
    picture_ = new CPictureDlg(tabPages_[3]);
    for (CTagBox* box : {static_cast<CTagBox*>(v1Box_), static_cast<CTagBox*>(v2Box_)}) {
        box->settings = &settings_;
        box->notifier = this;
        // Enter in a box runs Write Tags.
        connect(box, &CTagBox::writeTagsRequested, this, [this] { runCommand(cmdWriteTags); });
    }
    picture_->settings = &settings_;
    picture_->notifier = this;
    picture_->fromFolder = [this] { coversFromFolder(); };

    statusGroup_ = new CStatusBox(lower_);
    statusGroup_->setObjectName(QStringLiteral("1067"));
    statusGroup_->setText(tr("Status:"));
    statusGroup_->setGeometry(at(251, 202, 251, 24));
    progress_ = new QProgressBar(lower_);
    progress_->setObjectName(QStringLiteral("1045"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setGeometry(at(258, 212, 182, 9));
    percent_ = new QLabel(QStringLiteral("0%"), lower_);
    percent_->setObjectName(QStringLiteral("1068"));
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percent_->setGeometry(at(441, 211, 20, 10));
    // Stops a load (as Esc does); enabled while one runs.
    stopButton_ = button(lower_, 1069, tr("Stop"), at(466, 211, 32, 11));
    stopButton_->setEnabled(false);
    stopButton_->setFocusPolicy(Qt::NoFocus); // the keyboard stays on the list; Esc stops too
    stopButton_->setToolTip(tr("Stop loading (Esc)"));
    connect(stopButton_, &QPushButton::clicked, this, [this] { stopLoad(); });

    mpegGroup_ = new QGroupBox(tr("MPEG info"), lower_);
    mpegGroup_->setObjectName(QStringLiteral("1015"));
    mpegGroup_->setGeometry(at(251, 228, 251, 43));
    mpegPanel_ = new CMpegInfoDlg(mpegGroup_);
    mpegPanel_->setObjectName(QStringLiteral("CMpegInfoDlg"));
    {
        // Inside the group box's frame, under its caption.
        QRect client = mpegGroup_->contentsRect();
        mpegPanel_->setGeometry(client.left() + 5, client.top() + 1, client.width() - 10,
                                std::max(mpegPanel_->designedSize().height(), client.height() - 2));
    }

    formatGroup_ =
        new QGroupBox(tr("Choose the Custom Format for Write Tags / Rename Files"), lower_);
    formatGroup_->setObjectName(QStringLiteral("1016"));
    formatGroup_->setGeometry(at(251, 272, 251, 66));
    useFilenameFormat_ = new QCheckBox(tr("Use Filename Format"), lower_);
    useFilenameFormat_->setObjectName(QStringLiteral("1031"));
    useFilenameFormat_->setGeometry(at(258, 285, 100, 10));
    filenameFormats_ = new QComboBox(lower_);
    filenameFormats_->setObjectName(QStringLiteral("1105"));
    filenameFormats_->setAccessibleName(tr("Filename format"));
    filenameFormats_->setGeometry(du.x(258), du.y(298 - top), du.x(238),
                                  std::max(du.y(13), filenameFormats_->sizeHint().height()));
    formatOptions_ = button(lower_, 1033, tr("Format Options"), at(430, 283, 66, 13));
    connect(formatOptions_, &QPushButton::clicked, this, [this] { runCommand(cmdFormatOptions); });
    useDirectoryFormat_ = new QCheckBox(tr("Use Directory Format"), lower_);
    useDirectoryFormat_->setObjectName(QStringLiteral("1034"));
    useDirectoryFormat_->setGeometry(at(258, 319, 88, 10));
    directoryFormats_ = new QComboBox(lower_);
    directoryFormats_->setObjectName(QStringLiteral("1035"));
    directoryFormats_->setAccessibleName(tr("Directory format"));
    directoryFormats_->setGeometry(du.x(347), du.y(317 - top), du.x(149),
                                   std::max(du.y(13), directoryFormats_->sizeHint().height()));
    connect(useFilenameFormat_, &QCheckBox::clicked, this, [this] { onFilenameFormatClicked(); });
    connect(useDirectoryFormat_, &QCheckBox::clicked, this, [this] { onDirectoryFormatClicked(); });
    connect(filenameFormats_, &QComboBox::activated, this,
            [this](int index) { onFilenameFormatChosen(index); });
    connect(directoryFormats_, &QComboBox::activated, this,
            [this](int index) { onDirectoryFormatChosen(index); });
    progress_->raise();
    percent_->raise();
    stopButton_->raise();

    // Wider: the tab pages take the extra width, the right-hand column moves with the edge.
    // Taller (the splitter moved down): the tab pages take the extra height.
    lowerLayout_ = std::make_unique<CAnchorLayout>(lower_);
    const int grow = CAnchorLayout::stretchX + CAnchorLayout::stretchY;
    lowerLayout_->add(tabFrame_, grow);
    lowerLayout_->add(tabs_, grow);
    for (QWidget* w :
         std::initializer_list<QWidget*>{statusGroup_, progress_, percent_, stopButton_, mpegGroup_,
                                         formatGroup_, useFilenameFormat_, filenameFormats_,
                                         formatOptions_, useDirectoryFormat_, directoryFormats_})
        lowerLayout_->add(w, CAnchorLayout::moveX);
    OnResize(lower_, [this] { lowerLayout_->apply(); });
    lowerScroll_->setWidget(lower_);
    splitter_->addWidget(lowerScroll_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);

    // The two list pages, over the list group box.
    v1Page_ = new CId3v1ListDlg(cat_, *this, listGroup_);
    v2Page_ = new CId3v2ListDlg(cat_, *this, listGroup_);
    auto placePages = [this] {
        QRect pageRect = listGroup_->rect().adjusted(3, 3, -3, -3);
        v1Page_->setGeometry(pageRect);
        v2Page_->setGeometry(pageRect);
    };
    listGroup_->resize(du.x(500), du.y(167));
    placePages();
    OnResize(listGroup_, placePages);
    for (CTagListPage* p :
         {static_cast<CTagListPage*>(v1Page_), static_cast<CTagListPage*>(v2Page_)})
        p->mpegPanel = mpegPanel_;
    v2Page_->hide();
    picture_->v1List = v1Page_;
    picture_->v2List = v2Page_;
    setTagBox(0, v1Box_);
    setTagBox(1, v2Box_);
    setLyricsView(lyrics_);
    setPictureView(picture_);
}

CTagListPage* CMainDlg::page(ListId list) const {
    return list == ListId::v1 ? static_cast<CTagListPage*>(v1Page_)
                              : static_cast<CTagListPage*>(v2Page_);
}

QWidget* CMainDlg::tabPage(int tab) const {
    return tab >= 0 && tab < 4 ? tabPages_[tab] : nullptr;
}

QString CMainDlg::statusText() const {
    return statusGroup_->text();
}

// ---------------------------------------------------------------------------------------
// Companion views

void CMainDlg::setTagBox(int tab, TagBoxView* box) {
    if (tab != 0 && tab != 1)
        return;
    tagBoxes_[tab] = box;
    if (box && box->widget())
        tabPages_[tab]->layout()->addWidget(box->widget());
    page(tab == 0 ? ListId::v1 : ListId::v2)->tagBox = box;
    updateCommandStates();
}

void CMainDlg::setLyricsView(FileView* view) {
    lyricsView_ = view;
    if (view && view->widget())
        tabPages_[2]->layout()->addWidget(view->widget());
    v2Page_->lyricsView = view;
}

void CMainDlg::setPictureView(FileView* view) {
    pictureView_ = view;
    if (view && view->widget())
        tabPages_[3]->layout()->addWidget(view->widget());
    v2Page_->pictureView = view;
}

// ---------------------------------------------------------------------------------------
// Tabs and focus

void CMainDlg::selectTab(int tab) {
    if (tab < 0 || tab > 3)
        return;
    if (tabs_->currentIndex() == tab)
        switchTab(); // the same tab again: the focused file stays focused
    else
        tabs_->setCurrentIndex(tab); // switchTab runs on the change
}

void CMainDlg::followFocusedFile(CTagListPage& from, CTagListPage& to) {
    int row = from.focusedRow;
    // With no focused file in the list left, the other list keeps no old selection either:
    // a batch must never act on rows the user cannot see.
    int found = row < 0 || row >= from.rowCount() ? -1 : to.findRowByPath(from.pathOfRow(row));
    bool ready = to.pageReady;
    to.pageReady = false;
    to.focusRow(found, false);
    to.pageReady = ready;
}

void CMainDlg::switchTab() {
    int oldTab = currentTab;
    int newTab = tabs_->currentIndex();
    if (newTab < 0)
        return;
    // What was typed on the tab being left is saved first.
    saveEdits();
    applyFormatLocks(oldTab, false);
    if (oldTab == 0)
        v1Page_->hide();
    else if (newTab == 0)
        v2Page_->hide();
    picture_->v1List = v1Page_;
    picture_->v2List = v2Page_;
    setTagBox(0, v1Box_);
    setTagBox(1, v2Box_);
    setLyricsView(lyrics_);
    setPictureView(picture_);
    v2Page_->viewMode = newTab;
    if (oldTab == 0)
        followFocusedFile(*v1Page_, *v2Page_);
    if (newTab == 0)
        followFocusedFile(*v2Page_, *v1Page_);
    currentTab = newTab;
    CTagListPage* current = currentPage();
    current->show();
    current->ShowRow(current->focusedRow); // no focused file: empty boxes and panel
    current->view()->setFocus();
    applyFormatLocks(newTab, true);
    rememberedFocus_ = nullptr;
    updateCommandStates();
}

QWidget* CMainDlg::pageFirstField() const {
    if (currentTab < 2)
        return tagBoxes_[currentTab] ? tagBoxes_[currentTab]->firstField() : nullptr;
    FileView* view = currentTab == 2 ? lyricsView_ : pictureView_;
    return view ? view->firstField() : nullptr;
}

bool CMainDlg::pageOwns(QWidget* w) const {
    if (!w)
        return false;
    if (currentTab < 2)
        return tagBoxes_[currentTab] && tagBoxes_[currentTab]->ownsControl(w);
    FileView* view = currentTab == 2 ? lyricsView_ : pictureView_;
    return view && view->ownsControl(w);
}

void CMainDlg::switchWindowFocus() {
    QWidget* list = currentPage()->view();
    QWidget* first = pageFirstField();
    auto focusFirstField = [&] {
        if (first && first->isEnabled()) {
            first->setFocus();
            return true;
        }
        return false;
    };
    QWidget* focus = QApplication::focusWidget();
    if (!rememberedFocus_) {
        if (!focusFirstField())
            list->setFocus();
        rememberedFocus_ = QApplication::focusWidget() ? QApplication::focusWidget() : list;
        if (rememberedFocus_ == list && !first)
            rememberedFocus_ = nullptr;
        return;
    }
    bool inList = focus == v1Page_->view() || focus == v2Page_->view();
    if (!inList) {
        if (!focus || !focus->isEnabled() || !pageOwns(focus))
            focusFirstField();
        rememberedFocus_ = QApplication::focusWidget();
        list->setFocus();
        return;
    }
    if (rememberedFocus_->isEnabled() && pageOwns(rememberedFocus_))
        rememberedFocus_->setFocus();
    else
        focusFirstField();
}

} // namespace tavrin
