// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CPrefsDlg: the preferences window. A tree of page names on the left, the chosen page on the
// right under a caption bar that shows the page's name and a constant text. Pages are built
// the first time they are shown; leaving a page first takes its values (a page may refuse);
// OK takes the values of every built page and then runs their OK steps; Cancel runs their
// cancel steps. F1 reaches the page shown.
#include <QDialog>
#include <QScrollArea>
#include <QString>
#include <vector>

class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace tavrin {

class CSAPrefsSubDlg;

class CPrefsDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CPrefsDlg(QWidget* parent = nullptr);
    ~CPrefsDlg() override;

    // Lists `page` in the tree under `parentPage` (top level when null), in the order added.
    // The dialog takes ownership of the page.
    void AddPage(CSAPrefsSubDlg* page, const QString& caption,
                 CSAPrefsSubDlg* parentPage = nullptr);
    // The text at the right of the caption bar.
    void SetConstantText(const QString& text);
    // The window title.
    void SetTitle(const QString& text);
    // The page shown and selected when the dialog opens (the first page added when unset).
    void SetStartPage(CSAPrefsSubDlg* page);

    // Shows `page`, first taking the values of the page shown (false when that page refused).
    bool showPage(CSAPrefsSubDlg* page);
    CSAPrefsSubDlg* currentPage() const { return current_; }
    QString captionOf(const CSAPrefsSubDlg* page) const;
    const QString& constantText() const;
    QString pageTitleText() const;

    QTreeWidget* tree() const { return tree_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    std::vector<CSAPrefsSubDlg*> pages() const;

  public slots:
    void accept() override;
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Entry {
        CSAPrefsSubDlg* page;
        QString caption;
        QTreeWidgetItem* item;
    };
    const Entry* entryOf(const CSAPrefsSubDlg* page) const;
    const Entry* entryOf(const QTreeWidgetItem* item) const;
    void onTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void selectInTree(CSAPrefsSubDlg* page);

    QTreeWidget* tree_;
    QScrollArea* scroll_ = nullptr; // holds the pages; scrolls them on a small screen
    QStackedWidget* stack_;
    QLabel* pageName_;
    QLabel* constant_;
    QPushButton* ok_;
    QPushButton* cancel_;
    std::vector<Entry> entries_;
    CSAPrefsSubDlg* current_ = nullptr;
    CSAPrefsSubDlg* start_ = nullptr;
    QString constantText_;
    bool inTreeUpdate_ = false;
};

} // namespace tavrin
