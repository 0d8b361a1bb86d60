// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CSAPrefsSubDlg: the base of every page of the preferences window (CPrefsDlg). A page builds
// its controls and copies its values in the first time the host shows it (`create`), takes
// its controls' contents into its members when the user leaves it or presses OK
// (`takeValues`, which may refuse), and writes its values back in its OK step (`onOK`). A page
// that was never shown has no controls, and its OK step is never run.
#include <QString>
#include <QWidget>

namespace tavrin {

class CSAPrefsSubDlg : public QWidget {
    Q_OBJECT
  public:
    explicit CSAPrefsSubDlg(QWidget* parent = nullptr);

    // Builds the page the first time (runs initPage once).
    void create();
    bool isCreated() const { return created_; }

    // Takes the controls' contents into the page's members; false keeps the user on the page.
    virtual bool takeValues() { return true; }
    // The OK step: the page's values go back to their owner.
    virtual void onOK() {}
    // The cancel step: the pages of Tavrin change nothing there.
    virtual void onCancel() {}
    // F1 on the page: opens the help page of helpTopic(); pages with no topic do nothing.
    virtual void onHelp();
    // The help page of this page ("preferences.html#colors"); empty: the page has no help.
    virtual QString helpTopic() const { return {}; }

  protected:
    // Builds the controls and copies the values in.
    virtual void initPage() = 0;

  private:
    bool created_ = false;
};

} // namespace tavrin
