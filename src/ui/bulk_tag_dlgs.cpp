// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/bulk_tag_dlgs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ops/custom_format_ops.h"
#include "ops/write_tags.h"
#include "platform/codepage.h"
#include "platform/notifier.h"

namespace tavrin {

namespace {

// accept() is virtual, so although the connection names QDialog::accept, a dialog that overrides
// it gets its own check run on OK. The button box belongs to the dialog, which deletes it.
QDialogButtonBox* okCancel(QDialog* dlg) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

// Collects a format's fault instead of showing it.
class FaultRecorder : public Notifier {
  public:
    // A later text replaces an earlier one, so only the last fault is kept; the kind of notice is
    // ignored.
    void notify(const std::string& text, NoticeKind) override { fault = text; }
    std::string fault;
};

} // namespace

// ---- Covers From Folder -----------------------------------------------------------------

CCoverFromFolderDlg::CCoverFromFolderDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Covers From Folder"));
    auto* form = new QFormLayout;
    std::string names;
    for (const std::string& name : CoverFromFolderOptions().names)
        names += (names.empty() ? "" : ", ") + name;
    names_ = new QLineEdit(QString::fromStdString(names), this);
    names_->setObjectName(QStringLiteral("names"));
    form->addRow(tr("Image &names (the first found is used):"), names_);
    scale_ = new QCheckBox(tr("&Scale a larger image down to fit (pixels):"), this);
    scale_->setObjectName(QStringLiteral("scale"));
    scale_->setChecked(true);
    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("maxSize"));
    size_->setAccessibleName(tr("Largest cover size in pixels"));
    size_->setRange(16, 10000);
    size_->setValue(1000);
    connect(scale_, &QCheckBox::toggled, size_, &QWidget::setEnabled);
    form->addRow(scale_, size_);
    auto* note = new QLabel(tr("Each selected file gets the image of its own folder as its front "
                               "cover; its other pictures stay."),
                            this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

CoverFromFolderOptions CCoverFromFolderDlg::options() const {
    CoverFromFolderOptions options;
    // The defaults are dropped first, so an emptied box yields an empty list and not the default
    // names.
    options.names.clear();
    // Blank entries and entries with a '/' are skipped without a message, which leaves plain file
    // names only: "a.jpg, , art/b.png" gives just "a.jpg". The order typed is kept, since the
    // first image found is the one used.
    for (const QString& name : names_->text().split(QLatin1Char(','))) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !trimmed.contains(QLatin1Char('/')))
            options.names.push_back(trimmed.toStdString());
    }
    // An unticked box yields 0 whatever the spin box holds. The spin box starts at 16, so 0 can't
    // be mistaken for a size the user chose.
    options.maxSize = scale_->isChecked() ? size_->value() : 0;
    return options;
}

// ---- Replace ----------------------------------------------------------------------------

CReplaceDlg::CReplaceDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Replace"));
    auto* fieldsBox = new QGridLayout;
    const std::vector<std::string> names = ReplaceFieldNames();
    // Boxes are stored in the order of the names, and fieldBox(), fields() and fileName() find
    // them again by position. The grid takes four a row: index 5 lands in row 1, column 1.
    for (size_t i = 0; i < names.size(); ++i) {
        auto* box = new QCheckBox(QString::fromStdString(names[i]), this);
        box->setObjectName(QStringLiteral("field") + QString::fromStdString(names[i]));
        box->setChecked(names[i] == "Title");
        fields_.push_back(box);
        fieldsBox->addWidget(box, int(i / 4), int(i % 4));
    }
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("find"));
    with_ = new QLineEdit(this);
    with_->setObjectName(QStringLiteral("with"));
    regex_ = new QCheckBox(
        tr("Regular e&xpression (\\1 or $1 in the replacement: a group matched)"), this);
    regex_->setObjectName(QStringLiteral("regex"));
    case_ = new QCheckBox(tr("Match &case"), this);
    case_->setObjectName(QStringLiteral("caseSensitive"));
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #b00020"));
    auto* form = new QFormLayout;
    form->addRow(tr("Fi&nd:"), find_);
    form->addRow(tr("Replace &with:"), with_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("In the fields of the selected files:"), this));
    layout->addLayout(fieldsBox);
    layout->addLayout(form);
    layout->addWidget(regex_);
    layout->addWidget(case_);
    layout->addWidget(error_);
    layout->addWidget(okCancel(this));
}

QCheckBox* CReplaceDlg::fieldBox(const std::string& name) const {
    const std::vector<std::string> names = ReplaceFieldNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return fields_[i];
    return nullptr;
}

FieldSet CReplaceDlg::fields() const {
    FieldSet set;
    // Position i must mean the same field in kBoxFieldOrder and in the list of names, and there
    // must be at least as many boxes as entries here. A change to the order of one list needs the
    // same change in the other, or a tick would apply to the wrong field.
    for (size_t i = 0; i < kBoxFieldOrder.size(); ++i)
        if (fields_[i]->isChecked())
            set.set(kBoxFieldOrder[i]);
    return set;
}

bool CReplaceDlg::fileName() const {
    // The file name is no tag field and so has no place in the FieldSet; its box must stay the
    // last one.
    return fields_.back()->isChecked();
}

TextReplacer CReplaceDlg::replacer() const {
    // Building the replacer can throw ReplaceError. After a successful accept() the same inputs
    // have already passed once.
    return TextReplacer(find_->text().toStdString(), with_->text().toStdString(),
                        {.regex = regex_->isChecked(), .caseSensitive = case_->isChecked()});
}

void CReplaceDlg::accept() {
    // The file name counts as a choice of its own, so ticking only that box is enough.
    if (fields().empty() && !fileName()) {
        error_->setText(tr("Tick a field to replace in."));
        return;
    }
    // The replacer is built only to see whether it throws, and is then discarded. On a fault the
    // dialog stays open with the reason shown, so the user can correct the expression.
    try {
        (void)replacer();
    } catch (const ReplaceError& e) {
        error_->setText(QString::fromStdString(e.what()));
        return;
    }
    QDialog::accept();
}

// ---- Import From Text -------------------------------------------------------------------

CImportTextDlg::CImportTextDlg(std::vector<std::string> files, std::vector<std::string> columnNames,
                               QWidget* parent)
    : QDialog(parent), files_(std::move(files)), columnNames_(std::move(columnNames)) {
    setWindowTitle(tr("Import From Text"));
    resize(760, 520);
    format_ = new QLineEdit(QStringLiteral("<Track>. <Artist> - <Title>"), this);
    format_->setObjectName(QStringLiteral("format"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setPlaceholderText(
        tr("One line per selected file, in list order; or a tab-delimited export of Tavrin."));
    auto* load = new QPushButton(tr("&Load File..."), this);
    load->setObjectName(QStringLiteral("loadFile"));
    // Keeps Enter in the format box from opening the file chooser.
    load->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Load Text"), QString(),
                                                          tr("Text (*.txt);;All files (*)"));
        if (!path.isEmpty())
            loadFile(path);
    });
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("preview"));
    table_->setHorizontalHeaderLabels({tr("File"), tr("Line"), tr("Fields")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    auto* buttons = okCancel(this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("&Format:"), this));
    top->addWidget(format_, 1);
    top->addWidget(load);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(text_, 1);
    layout->addWidget(table_, 2);
    layout->addWidget(summary_);
    layout->addWidget(buttons);
    // Connected only now because updatePreview() uses the table, the summary and the OK button,
    // which must all exist. The direct call afterwards gives them their state for the initial
    // format and the empty text.
    connect(format_, &QLineEdit::textChanged, this, &CImportTextDlg::updatePreview);
    connect(text_, &QPlainTextEdit::textChanged, this, &CImportTextDlg::updatePreview);
    updatePreview();
}

bool CImportTextDlg::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        summary_->setText(tr("Cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.size() > qint64(kMaxImportTextBytes)) {
        summary_->setText(QString::fromStdString(ImportTooLargeMessage(path.toStdString())));
        return false;
    }
    const QByteArray bytes = file.read(qint64(kMaxImportTextBytes) + 1);
    if (bytes.size() > qint64(kMaxImportTextBytes)) { // it grew while it was read
        summary_->setText(QString::fromStdString(ImportTooLargeMessage(path.toStdString())));
        return false;
    }
    loadedBytes_ = bytes.toStdString();
    text_->setPlainText(QString::fromStdString(ReadInputLines(loadedBytes_)));
    loadedText_ = text_->toPlainText();
    updatePreview(); // now of the file's own bytes
    return true;
}

void CImportTextDlg::updatePreview() {
    FaultRecorder faults;
    CFormatPattern format;
    const bool formatOk = ParseFilenameFormat(format_->text().toStdString(), faults, format);
    const QString shown = text_->toPlainText();
    const bool loaded = !loadedBytes_.empty() && shown == loadedText_;
    parsed_ = ParseImportText(loaded ? loadedBytes_ : shown.toStdString(),
                              formatOk ? &format : nullptr, columnNames_);
    format_->setEnabled(!parsed_.isExport);
    const size_t rows = std::max(files_.size(), parsed_.lines.size());
    table_->setRowCount(int(rows));
    int importable = 0;
    const QBrush flagged(QColor(255, 220, 220));
    for (size_t i = 0; i < rows; ++i) {
        const bool hasFile = i < files_.size(), hasLine = i < parsed_.lines.size();
        QString fields, line;
        bool bad = !hasFile || !hasLine;
        if (hasLine) {
            const ImportLine& l = parsed_.lines[i];
            line =
                QString::number(l.number) + QStringLiteral(": ") + QString::fromStdString(l.text);
            if (!l.problem.empty()) {
                fields =
                    QStringLiteral("(") + QString::fromStdString(l.problem) + QStringLiteral(")");
                bad = true;
            } else if (!l.matched) {
                fields = parsed_.isExport ? tr("(not the header's columns)")
                                          : tr("(does not match the format)");
                bad = true;
            }
            for (const auto& [field, value] : l.fields)
                fields += (fields.isEmpty() ? QString() : QStringLiteral("; ")) +
                          QString::fromStdString(FieldLabel(field)) + QStringLiteral(": ") +
                          QString::fromStdString(value);
        } else {
            fields = tr("(no line: left as it is)");
        }
        if (hasFile && hasLine && parsed_.lines[i].matched)
            ++importable;
        const QString file =
            hasFile ? QString::fromStdString(ReadInputPath(files_[i]).text) : tr("(no file)");
        const QString cells[] = {file, line, fields};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (bad)
                item->setBackground(flagged);
            table_->setItem(int(i), c, item);
        }
    }
    QString summary;
    if (!formatOk && !parsed_.isExport)
        summary = QString::fromStdString(faults.fault);
    else {
        const std::string problem = ImportCountProblem(parsed_, files_.size());
        summary = tr("%1 of %2 files get a line.").arg(importable).arg(files_.size());
        if (!problem.empty())
            summary += QStringLiteral(" ") + QString::fromStdString(problem) + QStringLiteral(".");
    }
    summary_->setText(summary);
    ok_->setEnabled(importable > 0);
}

} // namespace tavrin
