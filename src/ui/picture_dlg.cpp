// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/picture_dlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "catalogue/file_kind.h"
#include "ops/cover_art.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/temp_file.h"
#include "tags/id3v2_access.h"
#include "tags/image_type.h"
#include "ui/desktop_shell.h"
#include "ui/dialog_units.h"
#include "ui/picture_ctrl.h"
#include "ui/tag_list_page.h"

namespace tavrin {

namespace {

// The index is the type number stored in the tag, so the order is fixed; the list box sorts a
// separate vector of numbers instead. PictureTypeOfName compares these strings exactly, so a
// changed spelling also changes which names it finds.
const char* const kPictureTypes[21] = {
    "Other",
    "32x32 pixels 'file icon' (PNG only)",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media (e.g. lable side of CD)",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype",
};

const char* const kNoSelection = "No items were selected!\n";

// The three characters after "tmppicfile.": the last three of the MIME type ("image/png" ->
// "png", "image/jpeg" -> "peg"). Only letters and digits pass: a MIME type comes from the
// file and must never reach outside the private folder ("../").
std::string TempExtension(const std::string& mimeType) {
    // A type of three characters or fewer is taken whole, because size() - 3 is unsigned and would
    // wrap round for a shorter one.
    std::string tail = mimeType.size() > 3 ? mimeType.substr(mimeType.size() - 3) : mimeType;
    for (char& c : tail) {
        // The ranges are written out so that the result does not depend on the locale. Bytes of a
        // multi-byte character fall outside all three and become '_'; "a/b" becomes "a_b".
        unsigned char u = static_cast<unsigned char>(c);
        bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!alnum)
            c = '_';
    }
    // The ending has exactly three characters in every case: an empty MIME type gives "___", hence
    // the file "tmppicfile.___".
    while (tail.size() < 3)
        tail += '_';
    return tail;
}

// Writes the bytes into the file (created with mode 0600, replaced when it exists; a link in
// its place is not followed).
void WritePrivateFile(const std::string& path, const std::vector<uint8_t>& data) {
    // A nonzero result is treated like the errno of a failed open, and it is raised before the
    // file is touched.
    if (int err = InjectedFault("open", path))
        throw FileError::fromErrno(err, path);
    // O_TRUNC matters because the name is used again: without it a shorter picture would keep the
    // tail of a longer one. O_NOFOLLOW makes the open fail when the last part of the path is a
    // link. The mode counts only when the file is created. O_CLOEXEC keeps the descriptor out of
    // programs started later.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw FileError::fromErrno(errno, path);
    // The descriptor gets its owner before the write, so an exception from WriteAllAt still passes
    // through the owner's destructor.
    UniqueFd owner(fd);
    WriteAllAt(fd, data.data(), data.size(), 0, path);
}

} // namespace

// Numbers outside the table, such as -1 or 21, give "Other". The result is never null, so callers
// can build a std::string from it directly.
const char* PictureTypeName(int type) {
    return type >= 0 && type <= 20 ? kPictureTypes[type] : kPictureTypes[0];
}

// The comparison is case-sensitive: "Cover (front)" gives 3, but "cover (front)" gives 0, which a
// caller cannot tell from a real "Other".
int PictureTypeOfName(const std::string& name) {
    for (int i = 0; i <= 20; ++i)
        if (name == kPictureTypes[i])
            return i;
    return 0;
}

namespace {

// Creates (mode 0700) or checks the folder; throws FileError when it cannot be made or is not
// a real folder of this user.
void MakePrivateFolder(const std::string& folder) {
    // Something that is not a folder in the way is refused below, as someone else's.
    if (int err = MakeFolders(folder, 0700); err != 0 && err != ENOTDIR)
        throw FileError::fromErrno(err, folder);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        throw FileError::fromErrno(errno, folder);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw FileError::fromErrno(EACCES, folder); // someone else's folder, or a link
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        throw FileError::fromErrno(errno, folder);
}

} // namespace

// The folder is made or checked again on each call, so callers need no setup step and notice when
// it has been removed or replaced meanwhile.
std::string PrivateTempFolder() {
    // The user number keeps users apart in a shared temporary location: user 1000 gets
    // "tavrin-1000" there.
    const std::string fallback =
        QDir::tempPath().toStdString() + "/tavrin-" + std::to_string(::geteuid());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value is passed over; a relative one would depend on the current
    // directory.
    if (runtime && runtime[0] == '/') {
        std::string folder = std::string(runtime) + "/tavrin";
        try {
            MakePrivateFolder(folder);
            return folder;
        } catch (const FileError&) {
            // A runtime folder that is missing or not ours: the temporary location instead.
        }
    }
    // This call stands outside the try block: when the fallback is refused as well, the FileError
    // reaches the caller.
    MakePrivateFolder(fallback);
    return fallback;
}

// ---------------------------------------------------------------------------------------

CPictureDlg::CPictureDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CPictureDlg"));
    DialogUnits du(font());

    ctrl_ = new CPictureCtrl(this);
    ctrl_->setObjectName(QString::number(idPictureCtrl));
    ctrl_->setFixedSize(du.x(113), du.y(102)); // the control keeps its size
    ctrl_->setToolTip(tr("The picture of the chosen type"));

    auto* typeLabel = new QLabel(tr("Picture Type"), this);
    typeLabel->setObjectName(QString::number(idPictureTypeLabel));
    types_ = new QComboBox(this); // choice only, sorted by name
    types_->setObjectName(QString::number(idPictureType));
    std::vector<int> order(21);
    for (int i = 0; i <= 20; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [](int a, int b) {
        return QString::compare(QString::fromLatin1(kPictureTypes[a]),
                                QString::fromLatin1(kPictureTypes[b]), Qt::CaseInsensitive) < 0;
    });
    for (int type : order)
        types_->addItem(QString::fromLatin1(kPictureTypes[type]), type);
    types_->setMaxVisibleItems(21);
    typeLabel->setBuddy(types_);
    connect(types_, &QComboBox::activated, this,
            [this](int i) { choosePictureType(types_->itemData(i).toInt()); });

    auto* descriptionLabel = new QLabel(tr("Picture Description"), this);
    descriptionLabel->setObjectName(QString::number(idDescriptionLabel));
    description_ = new QLineEdit(this);
    description_->setObjectName(QString::number(idDescription));
    descriptionLabel->setBuddy(description_);

    auto makeButton = [&](int id, const QString& text, void (CPictureDlg::*action)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        return b;
    };
    QPushButton* open = makeButton(idOpenPicture, tr("Open Picture"), &CPictureDlg::OpenPicture);
    QPushButton* load = makeButton(idLoadPicture, tr("Load Picture"), &CPictureDlg::LoadPicture);
    QPushButton* remove =
        makeButton(idRemovePicture, tr("Remove Picture"), &CPictureDlg::RemovePicture);
    QPushButton* fromFolderButton =
        makeButton(idFromFolder, tr("From Folder..."), &CPictureDlg::FromFolder);
    QPushButton* saveAs =
        makeButton(idSavePictureAs, tr("Save Picture As..."), &CPictureDlg::SavePictureAs);
    fromFolderButton->setToolTip(
        tr("Each selected file's front cover from an image in its folder"));
    saveAs->setToolTip(tr("Save the picture shown as an image file"));
    open->setToolTip(tr("Open the picture in the desktop's viewer"));
    load->setToolTip(tr("Choose an image file for Write Tags"));
    remove->setToolTip(tr("Remove the picture of this type from the selected files"));

    // The picture at the left keeps its size; the list, the description and the buttons
    // stretch with the page's width.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->addWidget(ctrl_, 0, 0, 8, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(typeLabel, 0, 1, 1, 2);
    grid->addWidget(types_, 1, 1, 1, 2);
    grid->addWidget(descriptionLabel, 2, 1, 1, 2);
    grid->addWidget(description_, 3, 1, 1, 2);
    // The buttons in rows of the same grid, each at least as wide and tall as its text needs
    // ("Save Picture As..." has a row of its own).
    grid->addWidget(open, 4, 1);
    grid->addWidget(load, 4, 2);
    grid->addWidget(remove, 5, 1);
    grid->addWidget(fromFolderButton, 5, 2);
    grid->addWidget(saveAs, 6, 1, 1, 2);
    for (QPushButton* b : {open, load, remove, fromFolderButton, saveAs}) {
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumSize(b->sizeHint());
    }
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("pictureInfo"));
    info_->setWordWrap(true);
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The hint takes only the height left under the buttons (its whole text is its tooltip).
    info_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    grid->addWidget(info_, 7, 1, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    pictureFolder = QDir::homePath().toStdString();
    pictureType = 0;
    ShowDefaultPicture();
}

// Gives null for a number that belongs to no button, also for the number of a label or of the
// list, since the search is limited to QPushButton.
QPushButton* CPictureDlg::button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

QString CPictureDlg::pictureFilter() {
    return tr("JPG/JPEG Files - JPEG Files (*.jpg *.jpeg *.JPG *.JPEG);;"
              "PNG - Portable Network Graphics (*.png *.PNG);;"
              "All Files (*)");
}

// With a notifier set, the call returns without opening a box; otherwise the modal box holds the
// caller until it is closed.
void CPictureDlg::message(const std::string& text, NoticeKind kind) {
    if (notifier) {
        notifier->notify(text, kind);
        return;
    }
    QMessageBox box(kind == NoticeKind::error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QStringLiteral("Tavrin"), QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
}

// findData gives -1 for a number not in the list, and setCurrentIndex(-1) then leaves nothing
// selected; takeControls keeps the old pictureType in that case.
void CPictureDlg::selectType(int type) {
    int i = types_->findData(type);
    types_->setCurrentIndex(i);
}

// Overwrites what the user typed in the description box, so takeControls has to come first where
// that text still matters. The cursor goes to the start so that a long description shows its
// beginning.
void CPictureDlg::showMembers() {
    description_->setText(QString::fromStdString(pictureDescription));
    description_->setCursorPosition(0);
    selectType(pictureType);
}

void CPictureDlg::takeControls() {
    pictureDescription = description_->text().toStdString();
    int i = types_->currentIndex();
    if (i >= 0)
        pictureType = types_->itemData(i).toInt();
}

// Copies the members without looking at loadedImage_: a picture extracted from the focused file is
// offered just like a loaded one. A pictureSize of 0 stands for no picture.
PictureInput CPictureDlg::pictureInput() const {
    PictureInput in;
    in.pictureFile = pictureFile;
    in.pictureExt = pictureExt;
    in.pictureType = pictureType;
    in.pictureDescription = pictureDescription;
    in.pictureSize = pictureSize;
    return in;
}

void CPictureDlg::showInfo(const std::string& text) {
    info_->setText(QString::fromStdString(text));
    info_->setToolTip(info_->text());
}

// The text names the current pictureType, so this is called after the type is set and again
// whenever it changes.
void CPictureDlg::showLoadedImageInfo() {
    showInfo("Loaded image: Write Tags embeds it as " + std::string(PictureTypeName(pictureType)) +
             ".");
}

// Clears only the flag and the line. The file name, extension, size and typeChosen_ stay, and
// callers that need them gone reset them on their own.
void CPictureDlg::dropLoadedImage() {
    loadedImage_ = false;
    showInfo({});
}

void CPictureDlg::LoadPictureOfFile() {
    // Returning here also leaves the description box alone, so text typed for the loaded image
    // survives a move to another row.
    if (loadedImage_) {
        // The loaded image waits for Write Tags: it is what the page shows and writes.
        selectType(pictureType);
        return;
    }
    // Starts as not found. An empty path leaves it so, and the code below then ends with the
    // built-in picture.
    Id3v2Picture picture;
    if (picturePath.empty()) {
        pictureExt.clear();
        pictureDescription.clear();
        pictureFile.clear();
        pictureSize = 0;
    } else {
        try {
            picture = GetPictureOfType(picturePath, pictureType);
        } catch (const FileError&) {
            picture = {}; // a file that cannot be read shows no picture
        }
        pictureExt = picture.found ? picture.mimeType : std::string();
        pictureDescription = picture.found ? picture.description : std::string();
        // Name and size are emptied first and set again only after the write has succeeded. A
        // failure in between leaves no name of a missing or half-written file for Open Picture or
        // Write Tags.
        pictureFile.clear();
        pictureSize = 0;
        if (picture.found && !picture.data.empty()) {
            try {
                // The name depends on the MIME type alone, so the next picture with the same
                // ending replaces this file: two PNG pictures in turn both use "tmppicfile.png".
                std::string file = PrivateTempFolder() + "/tmppicfile." + TempExtension(pictureExt);
                WritePrivateFile(file, picture.data);
                pictureFile = file;
                pictureSize = picture.data.size();
            } catch (const FileError&) {
                // No temporary file: the picture is still shown, but cannot be opened or
                // written into other files.
            }
        }
    }
    // LoadFromData returns true even for bytes that cannot be decoded. Such a picture leaves the
    // control blank, and the built-in picture appears only when the tag has none of this type or
    // an empty one.
    if (picture.found && !picture.data.empty())
        ctrl_->LoadFromData(picture.data);
    else if (!ctrl_->LoadFromResource(CPictureCtrl::kDefaultPicture))
        ctrl_->clearPicture();
    showMembers();
    // No picture of this type, but pictures of others: say which.
    std::string info;
    // The types come in tag order and may repeat. A file with types 3, 0, 3 is listed as "Other,
    // Cover (front)": sorting puts equal numbers side by side, which unique needs to drop them.
    if (!picture.found && !picture.typesInTag.empty()) {
        std::vector<int> types = picture.typesInTag;
        std::sort(types.begin(), types.end());
        types.erase(std::unique(types.begin(), types.end()), types.end());
        info = "No picture of this type. The file holds: ";
        for (size_t i = 0; i < types.size(); ++i)
            info += (i ? ", " : "") + std::string(PictureTypeName(types[i]));
        info += ".";
    }
    // Runs with an empty text too, which removes the line left by the file shown before.
    showInfo(info);
}

// picturePath is kept, so a later choice of type reads the same file again. Clearing typeChosen_
// lets the next loaded image start as the front cover once more.
void CPictureDlg::ShowDefaultPicture() {
    dropLoadedImage();
    typeChosen_ = false;
    pictureExt.clear();
    pictureType = 0;
    pictureDescription.clear();
    pictureSize = 0;
    pictureFile.clear();
    if (!ctrl_->LoadFromResource(CPictureCtrl::kDefaultPicture))
        ctrl_->clearPicture();
    showMembers();
}

// The only place that sets typeChosen_, so a type selected by code never counts as the user's
// choice. Numbers are brought into the table's range: 25 becomes 20.
void CPictureDlg::choosePictureType(int type) {
    pictureType = std::clamp(type, 0, 20);
    typeChosen_ = true;
    if (loadedImage_) {
        // The loaded image stays; it will be written as the chosen type.
        showLoadedImageInfo();
        return;
    }
    LoadPictureOfFile();
}

// pictureFile is either the temporary copy or the loaded image itself. It is empty when the tag
// had no picture or the copy could not be written, and the button then does nothing.
void CPictureDlg::OpenPicture() {
    if (pictureFile.empty())
        return;
    OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(pictureFile)));
}

void CPictureDlg::LoadPicture() {
    QString folder = QString::fromStdString(pictureFolder);
    QString chosen = pickPictureFile ? pickPictureFile(folder, pictureFilter())
                                     : QFileDialog::getOpenFileName(this, tr("Load Picture"),
                                                                    folder, pictureFilter());
    if (chosen.isEmpty())
        return;
    if (QWidget* top = window())
        top->repaint();
    QFileInfo info(chosen);
    const std::string file = info.absoluteFilePath().toStdString();
    const std::string name = info.fileName().toStdString();
    const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : name;
    pictureFolder = info.absolutePath().toStdString();
    const uint64_t size = info.exists() ? static_cast<uint64_t>(info.size()) : 0;
    std::vector<uint8_t> bytes;
    if (size != 0) {
        // An image that does not decode is refused here, and the page stays as it was.
        try {
            bytes = ReadPictureFile(file);
            CheckImageToEmbed(file, bytes, PictureMimeType(ext, bytes));
        } catch (const FileError& e) {
            std::string text =
                e.reason().empty() ? "Cannot read the image " + std::string(e.what()) : e.reason();
            text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
            message(text, NoticeKind::error);
            return;
        }
    }
    pictureFile = file;
    pictureExt = ext;
    pictureSize = size;
    if (pictureSize == 0 || !ctrl_->LoadFromData(bytes))
        if (!ctrl_->LoadFromResource(CPictureCtrl::kDefaultPicture))
            ctrl_->clearPicture();
    if (pictureSize == 0) {
        dropLoadedImage(); // an empty file is no picture
        showInfo("The image file is empty: there is no picture to write.");
        return;
    }
    loadedImage_ = true;
    if (!typeChosen_) {
        pictureType = kNewPictureType;
        selectType(pictureType);
    }
    showLoadedImageInfo();
}

void CPictureDlg::RemovePicture() {
    takeControls();
    std::vector<int> rows = v2List ? v2List->selectedRows() : std::vector<int>();
    if (rows.empty()) {
        message(kNoSelection, NoticeKind::plain);
        ShowDefaultPicture();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool preserveTimes = settings && settings->bTime != 0;
    std::string failure;
    for (int row : rows) {
        const std::string path = v2List->pathOfRow(row);
        try {
            if (!HasMp3Extension(path))
                continue;
            CheckChangeable(path);
            FileTimes times = GetFileTimes(path);
            MakeWritable(path);
            RemovePictureType(path, pictureType);
            if (preserveTimes)
                SetFileTimes(path, times);
            v2List->RefreshRow(row);
            if (v1List) {
                int other = v1List->findRowByPath(path);
                if (other >= 0)
                    v1List->RefreshRow(other);
            }
        } catch (const FileError& e) {
            // The command ends here; the files before this one keep their changes.
            FileState state;
            state.fileError = e.cause();
            state.osError = e.osErrno();
            state.reason = e.reason();
            v2List->catalogue().setRowState(ListId::v2, row, state);
            failure = e.what();
            break;
        }
    }
    v2List->repaintList();
    v2List->ShowRow(v2List->focusedRow);
    QApplication::restoreOverrideCursor();
    if (!failure.empty())
        message(failure, NoticeKind::error);
    ShowDefaultPicture();
}

void CPictureDlg::showFile(const std::string& path) {
    // The path is stored even while a loaded image holds the page, so the page knows the focused
    // file as soon as that image is dropped.
    picturePath = path;
    LoadPictureOfFile();
}

void CPictureDlg::clearView() {
    // A new load: a loaded image is forgotten. The file stays named: the main window shows
    // its picture again after the load.
    if (loadedImage_) {
        // Only a loaded image has its file members cleared; those of an embedded picture stay
        // until the next LoadPictureOfFile. Description and type are left as they are in both
        // cases.
        dropLoadedImage();
        pictureFile.clear();
        pictureExt.clear();
        pictureSize = 0;
    }
    if (!ctrl_->LoadFromResource(CPictureCtrl::kDefaultPicture))
        ctrl_->clearPicture();
}

QWidget* CPictureDlg::firstField() {
    return description_;
}

bool CPictureDlg::ownsControl(QWidget* w) {
    return w == description_ || w == types_;
}

void CPictureDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        // Accepting the event stops it here; an ignored key would travel on to the parent widget.
        event->accept(); // neither closes anything
        return;
    }
    QWidget::keyPressEvent(event);
}

void CPictureDlg::FromFolder() {
    if (fromFolder)
        fromFolder();
}

void CPictureDlg::SavePictureAs() {
    Id3v2Picture picture;
    try {
        if (!picturePath.empty() && !loadedImage_)
            picture = GetPictureOfType(picturePath, pictureType);
    } catch (const FileError& e) {
        message(e.what(), NoticeKind::error);
        return;
    }
    if (!picture.found || picture.data.empty()) {
        message("The file shown has no picture of this type to save.", NoticeKind::plain);
        return;
    }
    const QString suggested =
        QString::fromStdString(ParentFolder(picturePath) + "/cover." +
                               PictureFileExtension(picture.mimeType, picture.data));
    const QString path = pickSaveFile ? pickSaveFile(suggested)
                                      : QFileDialog::getSaveFileName(this, tr("Save Picture As"),
                                                                     suggested, pictureFilter());
    if (path.isEmpty())
        return;
    try {
        // The save dialog has asked before an existing file is replaced.
        SaveImageFile(path.toStdString(), picture.data, true);
    } catch (const FileError& e) {
        message("Cannot save the picture as " + path.toStdString() + ": " + e.what(),
                NoticeKind::error);
    }
}

} // namespace tavrin
