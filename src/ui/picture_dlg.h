// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CPictureDlg: the "Picture" tab page. For the focused file of the ID3v2.x list it shows the
// attached picture of the chosen picture type, with its description. "Open Picture" opens
// the picture in the desktop's viewer, "Load Picture" takes an image file that "Write Tags"
// on this tab then embeds into the selected files, "Remove Picture" removes the first
// picture of the chosen type from every selected file. Without a picture the page shows
// Tavrin's built-in picture.
//
// A loaded image stays on the page (whatever type is chosen, whichever row is focused) until
// another is loaded, Remove Picture resets the page or a folder is loaded. A new image gets
// the type "Cover (front)" unless the user chose a type. When the file shown has no picture
// of the chosen type but has others, a line under the buttons names their types.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/settings_store.h"
#include "ops/write_tags.h"
#include "platform/notifier.h"
#include "ui/companion_views.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

class CPictureCtrl;
class CTagListPage;

// The 21 picture types of the attached-picture frame, by number (0..20), with the standard's
// own names ("Other", "32x32 pixels 'file icon' (PNG only)", ... "Publisher/Studio logotype").
const char* PictureTypeName(int type);
// The number of a name; 0 for a name not in the table.
int PictureTypeOfName(const std::string& name);

// The private folder of Tavrin's temporary files: $XDG_RUNTIME_DIR/tavrin, or a folder of
// this user in the temporary location; created with mode 0700 when missing. A folder that is
// not a real folder of this user is refused (FileError), so no other user can plant a file or
// a link there.
std::string PrivateTempFolder();

class CPictureDlg : public QWidget, public FileView {
    Q_OBJECT
  public:
    enum ControlId : int {
        idOpenPicture = 1065,
        idLoadPicture = 1066,
        idRemovePicture = 1071,
        idPictureType = 1068,
        idPictureTypeLabel = 1072,
        idDescription = 1008,
        idDescriptionLabel = 1073,
        idPictureCtrl = 1064,
        idFromFolder = 1201,
        idSavePictureAs = 1202,
    };
    // The type a new image gets unless the user chose one: "Cover (front)".
    static constexpr int kNewPictureType = 3;

    explicit CPictureDlg(QWidget* parent = nullptr);

    // ---- members
    std::string picturePath;        // the MP3 file whose picture is shown ("" none)
    std::string pictureFile;        // the image file shown, which Write Tags would embed
    int pictureType = 0;            // 0..20
    uint64_t pictureSize = 0;       // bytes of pictureFile; 0 = no picture
    std::string pictureExt;         // MIME type of an embedded picture, or the last four
                                    // characters of a loaded image file's name
    std::string pictureDescription; // the description box
    std::string pictureFolder;      // where Load Picture opens

    // ---- links set by the main window
    const Settings* settings = nullptr; // "bTime" for Remove Picture
    Notifier* notifier = nullptr;       // messages (null: a message box)
    CTagListPage* v2List = nullptr;     // the ID3v2.x list: Remove Picture works on its selection
    CTagListPage* v1List = nullptr;     // the ID3v1.1 list: its rows are refreshed too

    // ---- test seams
    // Replaces the open dialog of Load Picture: returns the chosen path or "" for cancel.
    std::function<QString(const QString& folder, const QString& filter)> pickPictureFile;
    // Replaces the save dialog of Save Picture As: returns the chosen path or "" for cancel.
    std::function<QString(const QString& suggested)> pickSaveFile;
    // "From Folder...": set by the main window (each selected file's front cover from its
    // folder's image).
    std::function<void()> fromFolder;

    // Shows the picture of type pictureType of the file picturePath (the built-in picture
    // when it has none); the picture's bytes go to the temporary file "tmppicfile." + three
    // characters, which is what Open Picture opens.
    void LoadPictureOfFile();
    // Resets the page: no picture, type "Other", no description; the built-in picture.
    void ShowDefaultPicture();
    // The buttons.
    void OpenPicture();
    void LoadPicture();
    void RemovePicture();
    void FromFolder();
    // Saves the picture shown (of the file shown, of the chosen type) as an image file; the
    // save dialog asks before an existing file is replaced.
    void SavePictureAs();
    // A picture type chosen in the list: with a loaded image, the type it will be written
    // as; otherwise the file's picture of that type is shown.
    void choosePictureType(int type);
    // Whether the page holds an image loaded with Load Picture.
    bool hasLoadedImage() const { return loadedImage_; }
    // The line under the buttons.
    QLabel* infoLabel() const { return info_; }

    // Takes the description box into its member.
    void takeControls();
    // What "Write Tags" on this tab embeds (after takeControls).
    PictureInput pictureInput() const;

    CPictureCtrl* pictureCtrl() const { return ctrl_; }
    QComboBox* typeList() const { return types_; }
    QLineEdit* descriptionEdit() const { return description_; }
    QPushButton* button(int id) const;

    // The filter of the Load Picture dialog.
    static QString pictureFilter();

    // ---- FileView
    QWidget* widget() override { return this; }
    void showFile(const std::string& path) override;
    void clearView() override;
    QWidget* firstField() override;
    bool ownsControl(QWidget* w) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void showMembers();
    void selectType(int type);
    void message(const std::string& text, NoticeKind kind);
    void showInfo(const std::string& text);
    void showLoadedImageInfo();
    // Forgets a loaded image (the page then shows the files' pictures again).
    void dropLoadedImage();

    CPictureCtrl* ctrl_ = nullptr;
    QComboBox* types_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLabel* info_ = nullptr;
    bool loadedImage_ = false;
    bool typeChosen_ = false;
};

} // namespace tavrin
