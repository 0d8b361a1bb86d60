// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CId3v2TagBox: the tag edit box of the ID3v2.x list. Its fields have no length limits; the
// year takes digits only, the track any text ("7/12"), the comment several lines, and the
// genre is a genre table name or any text typed into the combo ("(17)", "Shoegaze").
//
// The added ID3v2 fields (Album Artist ... URL) are in a second area. In a box about as wide
// as designed, the "More" button shows it in place of the classic fields (and "Less" brings
// them back); a box wide enough for both (a wide or maximized window) shows it beside them.
#include "ui/tag_box.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;

namespace tavrin {

class CId3v2TagBox : public CTagBox {
    Q_OBJECT
  public:
    explicit CId3v2TagBox(QWidget* parent = nullptr);

    bool takeContents() override;
    TagBoxValues values() const override;

    QComboBox* genreCombo() const { return genre_; }
    QPlainTextEdit* commentEdit() const { return comment_; }
    QLineEdit* edit(TagField field) const;
    QPushButton* moreButton() const { return moreButton_; }
    // Whether the added fields are shown (beside the classic ones or instead of them).
    bool showsMoreFields() const;
    // Shows the added fields instead of the classic ones, or the classic ones again (what the
    // "More" / "Less" button does in a box too narrow for both).
    void setMoreShown(bool shown);

  protected:
    void showOwnMembers() override;
    void setOwnMembers(const TagBoxTexts& texts) override;
    void emptyOwnMembers() override;
    std::string commentText() const override;
    void setCommentText(const std::string& text) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildMoreArea(QGridLayout* grid);
    void placeAreas();

    QComboBox* genre_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QWidget* moreArea_ = nullptr;
    QGridLayout* moreGrid_ = nullptr; // the added fields' layout inside moreArea_
    // The row of moreGrid_ that holds "Less" when the added fields take the whole box.
    static constexpr int kMoreButtonRow = 6;
    QPushButton* moreButton_ = nullptr;
    bool moreWanted_ = false; // the "More" button is down
    bool wide_ = false;       // both areas side by side
    int wideWidth_ = 0;       // from this width on
};

} // namespace tavrin
