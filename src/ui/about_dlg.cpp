// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/version.h"
#include "ui/help.h"
#include "ui/static_link.h"

namespace tavrin {

QString CAboutDlg::noticeText() {
    return QStringLiteral("Tavrin ") + QString::fromLatin1(kVersion) +
           QStringLiteral(" \u2014 MP3 tag editor for ID3v1.1 and ID3v2.x tags");
}

QString CAboutDlg::licenceText() {
    return QStringLiteral("Free software under the GNU General Public License, version 3 or "
                          "later (%1):\nyou may share and change it. There is NO WARRANTY.")
        .arg(QString::fromLatin1(kLicence));
}

CAboutDlg::CAboutDlg(const QString& makerUrl, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tavrin"));
    setObjectName(QStringLiteral("aboutDialog"));

    auto* group = new QGroupBox(QStringLiteral("Tavrin"), this);
    auto* icon = new QLabel(group);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(48, 48));
    icon->setFixedSize(48, 48);

    notice_ = new QLabel(noticeText(), group);
    notice_->setObjectName(QStringLiteral("notice"));
    licence_ = new QLabel(licenceText(), group);
    licence_->setObjectName(QStringLiteral("licence"));
    address_ = new CStaticLink(makerUrl, group);
    address_->setObjectName(QStringLiteral("address"));
    address_->setText(makerUrl);
    address_->setToolTip(QStringLiteral("Open the maker's web page"));

    auto* ok = new QPushButton(QStringLiteral("OK"), group);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(18);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(notice_, 0, 1);
    grid->addWidget(address_, 1, 1, Qt::AlignLeft);
    grid->addWidget(licence_, 2, 1);
    grid->addWidget(ok, 3, 0, 1, 2, Qt::AlignHCenter);
    grid->setRowMinimumHeight(3, 40);

    auto* top = new QVBoxLayout(this);
    top->addWidget(group);
    ok->setFocus();
}

void ShowAboutDialog(const QString& makerUrl, QWidget* parent) {
    CAboutDlg dlg(makerUrl, parent);
    dlg.exec();
}

void openMakerPage(const QString& makerUrl) {
    OpenUrl(UrlFromText(makerUrl)); // the result is ignored: a failing browser shows nothing
}

} // namespace tavrin
