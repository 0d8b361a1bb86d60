// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/open_dlg.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "ui/dialog_units.h"

namespace tavrin {

namespace {

const char* const kPresetName = "Open This Folder";

QStringList Filters() {
    return {QStringLiteral("All Files (*.*)"), QStringLiteral("Mp3 Files (*.mp3)")};
}

// The extension area: its anchor layout keeps the path box as wide as the dialog.
class ExtensionArea : public QWidget {
  public:
    explicit ExtensionArea(QWidget* parent) : QWidget(parent) {}
    CAnchorLayout layout;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        layout.apply();
    }
};

} // namespace

COpenDlg::COpenDlg(QWidget* parent) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ReadOnly, false);
    setWindowTitle(tr("Select Working Directory"));
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile); // the preset name need not exist
    setNameFilters(Filters());
    setLabelText(QFileDialog::Accept, tr("&Open"));

    auto* area = new ExtensionArea(this);
    extension_ = area;
    area->setObjectName(QStringLiteral("146"));
    DialogUnits du(font());
    auto* label = new QLabel(tr("Folder Path:"), area);
    label->setGeometry(du.rect(5, 4, 39, 8));
    folderEdit_ = new QLineEdit(area);
    folderEdit_->setObjectName(QStringLiteral("1009"));
    folderEdit_->setGeometry(du.rect(54, 2, 156, 12));
    recurseBox_ = new QCheckBox(tr("Recurse Subdirectories"), area);
    recurseBox_->setObjectName(QStringLiteral("1022"));
    recurseBox_->setGeometry(du.rect(6, 20, 88, 10));
    // Texts wider than designed in this font keep their full width; the path box follows.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    recurseBox_->resize(std::max(recurseBox_->width(), recurseBox_->sizeHint().width()),
                        std::max(recurseBox_->height(), recurseBox_->sizeHint().height()));
    int editLeft = std::max(folderEdit_->x(), label->geometry().right() + du.x(4));
    folderEdit_->setGeometry(editLeft, folderEdit_->y(),
                             std::max(du.x(40), folderEdit_->geometry().right() - editLeft + 1),
                             std::max(folderEdit_->height(), folderEdit_->sizeHint().height()));
    int areaWidth = du.x(214);
    area->setMinimumSize(areaWidth, du.y(32));
    area->resize(areaWidth, du.y(32));
    label->setBuddy(folderEdit_);
    connect(recurseBox_, &QCheckBox::toggled, this, [this](bool on) { recurse = on; });

    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(area, grid->rowCount(), 0, 1, grid->columnCount());
    }
    area->layout.attach(area);
    area->layout.add(folderEdit_, CAnchorLayout::stretchX);

    connect(this, &QFileDialog::directoryEntered, this, &COpenDlg::onFolderChanged);
    // The folder may also change by a typed path, the "Look in" list or the side bar: the
    // dialog's file model reports every change of the folder shown.
    if (auto* model = findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::rootPathChanged, this, &COpenDlg::onFolderChanged);
    connect(this, &QFileDialog::currentChanged, this,
            [this](const QString&) { onSelectionChanged(); });
    if (QLineEdit* edit = fileNameEdit())
        edit->installEventFilter(this);
}

QString COpenDlg::typedFolder(const QString& text) const {
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QFileInfo info(QDir::isAbsolutePath(t) ? t : directory().absoluteFilePath(t));
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}

bool COpenDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter on the name field holding the path of the folder shown, written with a trailing
    // "/": Qt keeps Open disabled for it; it opens that folder.
    if (watched == fileNameEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString text = fileNameEdit()->text().trimmed();
            const QString folder = typedFolder(text);
            if (text.endsWith(QLatin1Char('/')) && !folder.isEmpty() &&
                folder == QDir::cleanPath(directory().absolutePath())) {
                QDialog::accept();
                return true;
            }
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

QLineEdit* COpenDlg::fileNameEdit() const {
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void COpenDlg::prepare() {
    if (!initialFolder.isEmpty())
        setDirectory(initialFolder);
    QStringList filters = Filters();
    if (filterIndex >= 1 && filterIndex <= filters.size())
        selectNameFilter(filters[filterIndex - 1]);
    recurseBox_->setChecked(recurse);
    recurseBox_->setVisible(!hideRecurse);
    selectFile(QString::fromLatin1(kPresetName));
    onFolderChanged(directory().absolutePath());
}

void COpenDlg::takeResults() {
    folderPath = directory().absolutePath();
    if (!directory().exists())
        folderPath.clear();
    int index = Filters().indexOf(selectedNameFilter());
    if (index >= 0)
        filterIndex = index + 1;
    if (!hideRecurse)
        recurse = recurseBox_->isChecked();
}

bool COpenDlg::run() {
    prepare();
    bool savedRecurse = recurse;
    if (exec() != QDialog::Accepted) {
        recurse = savedRecurse;
        return false;
    }
    takeResults();
    return true;
}

void COpenDlg::onFolderChanged(const QString& folder) {
    folderPath = folder;
    folderEdit_->setText(folder);
    // A folder reached by typing its path leaves that path in the name field: the preset
    // name comes back, so Open gives the folder now shown.
    onSelectionChanged();
}

void COpenDlg::onSelectionChanged() {
    // After Qt has put the clicked name into the name field, put the preset name back.
    QTimer::singleShot(0, this, [this] {
        if (QLineEdit* edit = fileNameEdit()) {
            if (edit->text() != QLatin1String(kPresetName))
                edit->setText(QString::fromLatin1(kPresetName));
        }
    });
}

} // namespace tavrin
