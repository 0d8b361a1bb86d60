// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CId3v1TagBox: the tag edit box of the ID3v1.1 list. Its limits are the field widths of the
// ID3v1.1 trailer, counted in the bytes the ID3v1 code page needs: Title, Artist and Album 30,
// Comment 28, Year four digits; the track is a number 0..255 and the genre one of the genre
// table's names.
#include "ui/tag_box.h"

class QComboBox;
class QLineEdit;

namespace tavrin {

class CId3v1TagBox : public CTagBox {
    Q_OBJECT
  public:
    explicit CId3v1TagBox(QWidget* parent = nullptr);

    // The track number (0..255) and the number of the chosen genre (12 "Other" at first;
    // -1 when the box shows no genre, which writes none).
    int track = 0;
    int genreNumber = 12;

    // The track text is refused unless it is an integer 0..255: the message is shown, the
    // focus goes to the track field and the member keeps its value.
    bool takeContents() override;
    TagBoxValues values() const override;

    QComboBox* genreList() const { return genre_; }
    QLineEdit* edit(TagField field) const;

    static constexpr const char* kTrackMessage = "Please enter an integer between 0 and 255.";

  protected:
    void showOwnMembers() override;
    void setOwnMembers(const TagBoxTexts& texts) override;
    void emptyOwnMembers() override;
    std::string commentText() const override;
    void setCommentText(const std::string& text) override;

  private:
    void selectGenre(int number);

    QComboBox* genre_ = nullptr;
    bool noFile_ = false; // the box shows no file: an empty track field, not "0"
};

} // namespace tavrin
