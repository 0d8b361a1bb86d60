// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About dialog and the command that opens the maker's web page.
#include <QDialog>
#include <QString>

class QLabel;

namespace tavrin {

class CStaticLink;

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    // `makerUrl` is the address of the maker's page (setting [About] MakerUrl).
    explicit CAboutDlg(const QString& makerUrl, QWidget* parent = nullptr);

    CStaticLink* addressLink() const { return address_; }
    QLabel* noticeLabel() const { return notice_; }
    QLabel* licenceLabel() const { return licence_; }

    // The notice line shown above the address: the name and version.
    static QString noticeText();
    // The licence lines under the address.
    static QString licenceText();

  private:
    QLabel* notice_ = nullptr;
    QLabel* licence_ = nullptr;
    CStaticLink* address_ = nullptr;
};

// Opens the About dialog modally.
void ShowAboutDialog(const QString& makerUrl, QWidget* parent);

// Opens the maker's web page in the browser (button "Kelvane", menu "Visit Tavrin's &Web Page").
// A failure shows nothing.
void openMakerPage(const QString& makerUrl);

} // namespace tavrin
