// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The views a list page feeds with its focused file besides the MPEG info panel: the tag
// edit box of its list and, for the ID3v2.x page, the lyrics and picture pages. The classes
// that implement them (CId3v1TagBox, CId3v2TagBox, CLyricsDlg, CPictureDlg) register with
// the main window (CMainDlg::setTagBox, setLyricsView, setPictureView), which connects them
// to the pages.
#include <QWidget>
#include <string>

#include "tags/tag_fields.h"

namespace tavrin {

// The seven texts a tag edit box shows for a row (cells 1..7 of the row). For several
// selected rows: the texts common to all of them; the fields where they differ are in `keep`
// (the box shows "<keep>" there and does not write them until the user types into them).
struct TagBoxTexts {
    FieldTexts texts;
    FieldSet keep;
};

class TagBoxView {
  public:
    virtual ~TagBoxView() = default;
    // The widget of the box (placed on its tab page by the main window).
    virtual QWidget* widget() = 0;
    // Takes the controls' contents into the box's members (nothing typed is lost).
    virtual void takeControls() = 0;
    // Shows the texts of a row (all empty for no row) and clears the modification marks.
    virtual void showTexts(const TagBoxTexts& texts) = 0;
    // Whether the user edited the box since it was last shown; resets the marks.
    virtual bool checkModified() = 0;
    // The same question, without resetting anything.
    virtual bool hasEdits() const = 0;
    // Clears the modification marks without saving.
    virtual void clearModified() = 0;
    // Writes the ticked, enabled fields of the box (not those showing "<keep>") into the file,
    // from the contents last taken over (takeControls); the list page refreshes the rows
    // afterwards. Throws FileError.
    virtual void writeTagsOfFile(const std::string& path) = 0;
    // Format controls: a field (1 Artist, 2 Title, 3 Album, 4 Year, 5 Comment, 6 Track)
    // locked by an active custom format is disabled and unticked; unlocked, enabled and ticked.
    virtual void setFieldLocked(int field, bool locked) = 0;
    // Ticks or unticks all field check boxes.
    virtual void tickAllFields(bool ticked) = 0;
    // The Title field (the first field for Switch Window Focus).
    virtual QWidget* firstField() = 0;
    // True when `w` belongs to the box's first control group.
    virtual bool ownsControl(QWidget* w) = 0;
    // Menu commands of the box's buttons: "Case", "Empty", "All", "None", "Invert".
    virtual void correctCase() {}
    virtual void emptyFields() {}
    virtual void selectAllFields() {}
    virtual void selectNoFields() {}
    virtual void invertFieldSelection() {}
    // Set after a Refresh (the box knows the values came from the program, not the user).
    virtual void setLoadedByProgram() {}
};

// The lyrics page and the picture page show the focused file of the ID3v2.x list.
class FileView {
  public:
    virtual ~FileView() = default;
    virtual QWidget* widget() = 0;
    // Shows the lyrics or the picture of a file; an empty path shows nothing.
    virtual void showFile(const std::string& path) = 0;
    // The lyrics page: saves an edited text into the focused file before the row is left;
    // returns whether anything was written. The picture page writes nothing here.
    virtual bool saveIfEdited(const std::string& /*path*/) { return false; }
    // Whether the page holds an edit not saved yet, and the file it was made for.
    virtual bool hasEdits() const { return false; }
    virtual std::string shownFile() const { return {}; }
    // What the page holds was just written by Write Tags: it is no unsaved edit.
    virtual void markSaved() {}
    // Empties the view (a new load).
    virtual void clearView() = 0;
    // The field that takes the focus with Switch Window Focus, and the page's own controls.
    virtual QWidget* firstField() = 0;
    virtual bool ownsControl(QWidget* w) = 0;
};

} // namespace tavrin
