// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CTagBox: what the two tag edit boxes (CId3v1TagBox, CId3v2TagBox) share. A box shows the
// seven classic fields of the focused file of its list (the ID3v2.x box also the added ID3v2
// fields of tags/tag_fields.h), each with a check box that chooses whether
// "Write Tags" writes the field (and enables the field's control), and the buttons "Case",
// "Empty", "All", "None" and "Invert". The box knows whether the user edited it since it was
// last filled (CheckModified), so the list page can save the edits when the user leaves a row.
//
// With several files selected the box shows, per field, the text common to all of them, or
// the greyed placeholder "<keep>" where they differ. A field showing "<keep>" is never
// written until the user types into it; typing into a field ticks it.
//
// The box holds no tag logic: it hands its contents to the core as a TagBoxValues.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "catalogue/settings_store.h"
#include "ops/write_tags.h"
#include "platform/notifier.h"
#include "ui/companion_views.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

// Control ids (the object names of the controls), the same in both boxes.
enum TagBoxControlId : int {
    idTitleEdit = 1000,
    idArtistEdit = 1001,
    idAlbumEdit = 1002,
    idYearEdit = 1003,
    idGenreCombo = 1004,
    idCommentEdit = 1005,
    idTrackEdit = 1006,
    idGenreLabel = 1017,
    idTitleLabel = 1018,
    idArtistLabel = 1019,
    idAlbumLabel = 1021,
    idYearLabel = 1022,
    idCommentLabel = 1023,
    idTrackLabel = 1034,
    idTitleCheck = 1024,
    idArtistCheck = 1025,
    idAlbumCheck = 1026,
    idYearCheck = 1027,
    idGenreCheck = 1028,
    idCommentCheck = 1029,
    idTrackCheck = 1030,
    idCaseButton = 1070,
    idEmptyButton = 1061,
    idAllButton = 1082,
    idNoneButton = 1083,
    idInvertButton = 1081,
};

// The control id of a field's control and of its check box.
int FieldControlId(TagField field);
int FieldCheckId(TagField field);
int FieldLabelId(TagField field);
// The field of a format lock number (1 Artist, 2 Title, 3 Album, 4 Year, 5 Comment, 6 Track);
// false for any other number.
bool FieldOfLockNumber(int number, TagField& field);

// The fields both boxes hold as text of their own (track and genre are each box's own).
inline constexpr TagField kTextBoxFields[] = {TagField::title, TagField::artist, TagField::album,
                                              TagField::year, TagField::comment};

class CTagBox : public QWidget, public TagBoxView {
    Q_OBJECT
  public:
    ~CTagBox() override;

    ListId list() const { return list_; }

    // ---- members (the contents as last taken from or shown in the controls, by field; the
    // ID3v1.1 box keeps its track and genre as numbers of its own)
    FieldTexts contents;
    // The box was edited since the last check (set by CheckModified).
    bool modified = false;
    // A genre was picked from the list (or, in the ID3v2.x box, typed) since the last check.
    bool genreChanged = false;
    // The contents were put there by the program: edits made before this mark was set do not
    // count as a modification.
    bool loadedByProgram = true;

    // ---- links set by the main window
    // The settings in memory: "bTime" for writing, the case rules for "Case".
    const Settings* settings = nullptr;
    // Where validation messages go (null: a message box over the box).
    Notifier* notifier = nullptr;

    // The placeholder of a field whose values differ among the selected files.
    static constexpr const char* kKeepText = "<keep>";

    // ---- the box's actions (the buttons and the main window's menu commands)
    bool CheckModified();
    // Whether CheckModified would report a modification (nothing is reset).
    bool hasEdits() const override;
    void CorrectCase();
    void EmptyFields();
    // "All" (true) / "None" (false): every check box that is enabled gets the tick, its field
    // follows; a disabled check box (a field a custom format supplies) is left alone.
    void SetAllFields(bool tick);
    // Every enabled check box flips, its field follows.
    void InvertFields();

    // ---- check boxes
    bool isTicked(TagField field) const;
    bool isCheckEnabled(TagField field) const;
    // Ticks or unticks a field (its control is enabled exactly when it is ticked).
    void setTicked(TagField field, bool ticked);
    // The "TagBoxes" settings of this box, in and out.
    void loadTicks(const TagBoxTicks& ticks);
    TagBoxTicks ticks() const;

    // The fields the box has: the seven classic ones, and in the ID3v2.x box the added ones.
    bool hasField(TagField field) const { return controls_[index(field)] != nullptr; }
    std::vector<TagField> fields() const;

    // The field's control (an edit, or the genre combo) and its check box (null for a field
    // the box does not have).
    QWidget* fieldControl(TagField field) const { return controls_[index(field)]; }
    QCheckBox* checkBox(TagField field) const { return checks_[index(field)]; }
    QPushButton* button(int id) const;
    // Whether the user changed the field since it was last set by the program or checked.
    bool fieldChanged(TagField field) const { return marks_[index(field)]; }
    // Whether the field shows "<keep>" (its values differ among the selected files and the
    // user has not typed into it).
    bool isKept(TagField field) const { return keep_[index(field)]; }
    // Whether the user typed into the field (or emptied it) since the box was last filled.
    bool wasTyped(TagField field) const { return typed_[index(field)]; }

    // Takes the controls' contents into the members; false when a value was refused (the
    // ID3v1.1 track: its message was shown and the member kept its previous value).
    virtual bool takeContents() = 0;
    // The members as the core's input (call takeContents first to get what is typed).
    virtual TagBoxValues values() const = 0;

    // ---- TagBoxView
    QWidget* widget() override { return this; }
    void takeControls() override { takeContents(); }
    void showTexts(const TagBoxTexts& texts) override;
    bool checkModified() override { return CheckModified(); }
    void clearModified() override;
    void writeTagsOfFile(const std::string& path) override;
    void setFieldLocked(int field, bool locked) override;
    void tickAllFields(bool ticked) override { SetAllFields(ticked); }
    QWidget* firstField() override;
    bool ownsControl(QWidget* w) override;
    void correctCase() override { CorrectCase(); }
    void emptyFields() override { EmptyFields(); }
    void selectAllFields() override { SetAllFields(true); }
    void selectNoFields() override { SetAllFields(false); }
    void invertFieldSelection() override { InvertFields(); }
    void setLoadedByProgram() override;

  signals:
    // Enter was pressed inside the box: the main window runs "Write Tags".
    void writeTagsRequested();

  protected:
    CTagBox(ListId list, QWidget* parent);

    static int index(TagField field) { return static_cast<int>(field); }
    // The 148 genre names of the genre table in alphabetical order.
    static QStringList SortedGenreNames();

    // Builds the labels, check boxes, buttons and the layout around the field controls the
    // subclass made (one per field, the genre combo included).
    void buildLayout(const std::array<QWidget*, 7>& controls);
    // The members into the controls; resets the change marks (the program set the texts).
    void showMembers();
    // Subclass parts of showing and emptying.
    virtual void showOwnMembers() = 0;                        // track and genre into their controls
    virtual void setOwnMembers(const TagBoxTexts& texts) = 0; // track and genre from a row
    virtual void emptyOwnMembers() = 0; // track and genre as "Empty" leaves them

    // Text helpers for the single-line edits and the comment control.
    static std::string lineText(QLineEdit* edit);
    static void setLineText(QLineEdit* edit, const std::string& text);
    virtual std::string commentText() const = 0;
    virtual void setCommentText(const std::string& text) = 0;

    // A user edit of a field.
    void markChanged(TagField field);
    // The user typed into a field (or picked from its list): it no longer shows "<keep>"
    // and it is ticked.
    void userTyped(TagField field);
    // Shows a field as "<keep>" (empty, the greyed placeholder) or takes the placeholder away.
    void showKeep(TagField field, bool keep);
    void resetMarks();

    // A validation message (the refused ID3v1.1 track).
    void showValidationMessage(const std::string& text);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Watches a control for Enter (Write Tags).
    void watchKeys(QWidget* control);

    ListId list_;
    // Makes the label and check box of a field whose control is `control` (the classic fields'
    // by buildLayout, the added ones' by the ID3v2.x box).
    void addField(TagField field, QWidget* control, int controlId, int labelId, int checkId);

    std::array<QWidget*, kTagFieldCount> controls_{};
    std::array<QCheckBox*, kTagFieldCount> checks_{};
    std::array<QLabel*, kTagFieldCount> labels_{};
    std::array<bool, kTagFieldCount> marks_{};
    // Check boxes disabled by a custom format.
    std::array<bool, kTagFieldCount> locked_{};
    // Fields showing "<keep>".
    std::array<bool, kTagFieldCount> keep_{};
    // Fields the user typed into (or emptied) since the box was last filled from the files.
    std::array<bool, kTagFieldCount> typed_{};
    // The box's values as it was last filled from the files.
    TagBoxValues shown_;
    // Set while the program changes the controls (their change signals are not user edits).
    bool programChange_ = false;
};

} // namespace tavrin
