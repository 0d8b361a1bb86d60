// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CLyricsDlg: the "Lyrics" tab page. It shows the unsynchronized lyrics of the focused file of
// the ID3v2.x list in a multi-line box in which the user can also type new lyrics. Edited
// lyrics are saved into the file when the user leaves its row; "Write Tags" on this tab
// writes the text into every selected file.
#include <QWidget>
#include <string>

#include "ui/companion_views.h"

class QPlainTextEdit;

namespace tavrin {

class CLyricsDlg : public QWidget, public FileView {
    Q_OBJECT
  public:
    static constexpr int idLyricsEdit = 1074;

    explicit CLyricsDlg(QWidget* parent = nullptr);

    // The text of the lyrics box (taken from the control by takeText()).
    std::string lyricsText;
    // Takes the box's text into lyricsText and returns it.
    const std::string& takeText();
    // Whether the user changed the text since it was last shown.
    bool edited() const;
    // The file whose lyrics are shown ("" for none).
    const std::string& shownPath() const { return shownPath_; }
    QPlainTextEdit* lyricsEdit() const { return edit_; }

    // ---- FileView
    QWidget* widget() override { return this; }
    // Shows the first lyrics of the file (nothing when it has none or cannot be read).
    void showFile(const std::string& path) override;
    // When the text was edited since it was shown: writes it into the file that was shown
    // (trailing white space cut; a text of nothing but white space removes the lyrics) and
    // returns true. Throws FileError.
    bool saveIfEdited(const std::string& path) override;
    bool hasEdits() const override { return edited(); }
    std::string shownFile() const override { return shownPath_; }
    void markSaved() override;
    void clearView() override;
    QWidget* firstField() override;
    bool ownsControl(QWidget* w) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void setText(const std::string& text);

    QPlainTextEdit* edit_ = nullptr;
    std::string shownPath_;
};

} // namespace tavrin
