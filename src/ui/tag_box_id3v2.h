#pragma once
// CId3v2TagBox: the tag edit box of the ID3v2.x list. Its fields have no length limits; the
// year takes digits only, the track any text ("7/12"), the comment several lines, and the
// genre is a genre table name or any text typed into the combo ("(17)", "Shoegaze").
#include "ui/tag_box.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tavrin {

class CId3v2TagBox : public CTagBox {
    Q_OBJECT
  public:
    explicit CId3v2TagBox(QWidget* parent = nullptr);

    std::string track;
    std::string genre = "Other";

    bool takeContents() override;
    TagBoxValues values() const override;

    QComboBox* genreCombo() const { return genre_; }
    QPlainTextEdit* commentEdit() const { return comment_; }
    QLineEdit* edit(TagField field) const;

  protected:
    void showOwnMembers() override;
    void setOwnMembers(const TagBoxTexts& texts) override;
    void emptyOwnMembers() override;
    std::string commentText() const override;
    void setCommentText(const std::string& text) override;

  private:
    QComboBox* genre_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
};

} // namespace tavrin
