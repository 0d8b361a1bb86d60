// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tag_box.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "ops/case_corrector.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

// Ties a field to the ids of its three widgets. The id functions below pick a row by the field's
// enumeration value and do not compare its `field` member, so a row out of place would give
// another field's ids.
struct FieldIds {
    TagField field;
    int control;
    int label;
    int check;
};

// In the order of the TagField enumeration.
const FieldIds kFieldIds[7] = {
    {TagField::title, idTitleEdit, idTitleLabel, idTitleCheck},
    {TagField::artist, idArtistEdit, idArtistLabel, idArtistCheck},
    {TagField::album, idAlbumEdit, idAlbumLabel, idAlbumCheck},
    {TagField::year, idYearEdit, idYearLabel, idYearCheck},
    {TagField::comment, idCommentEdit, idCommentLabel, idCommentCheck},
    {TagField::genre, idGenreCombo, idGenreLabel, idGenreCheck},
    {TagField::track, idTrackEdit, idTrackLabel, idTrackCheck},
};

// The order in which "All", "None" and "Invert" walk the check boxes.
const TagField kSelectionOrder[7] = {TagField::artist, TagField::title, TagField::album,
                                     TagField::year,   TagField::genre, TagField::comment,
                                     TagField::track};

bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// The added fields' controls are numbered from here: control, label, check box per field.
constexpr int kMoreIdBase = 1200;

// An added field takes three ids in a row: slot 2 gives 1200 + 3 * 2 = 1206 for the control, 1207
// for the label and 1208 for the check box. The other fields read theirs from the table.
int FieldControlId(TagField field) {
    if (IsExtraField(field))
        return kMoreIdBase + 3 * int(ExtraSlot(field));
    return kFieldIds[static_cast<int>(field)].control;
}
int FieldCheckId(TagField field) {
    if (IsExtraField(field))
        return kMoreIdBase + 3 * int(ExtraSlot(field)) + 2;
    return kFieldIds[static_cast<int>(field)].check;
}
int FieldLabelId(TagField field) {
    if (IsExtraField(field))
        return kMoreIdBase + 3 * int(ExtraSlot(field)) + 1;
    return kFieldIds[static_cast<int>(field)].label;
}

std::vector<TagField> CTagBox::fields() const {
    std::vector<TagField> out;
    for (TagField f : kAllFieldOrder)
        if (hasField(f))
            out.push_back(f);
    return out;
}

void CTagBox::addField(TagField field, QWidget* control, int controlId, int labelId, int checkId) {
    const int i = index(field);
    const QString text = tr(FieldInfo(field).label);
    controls_[i] = control;
    control->setObjectName(QString::number(controlId));
    labels_[i] = new QLabel(text, control->parentWidget());
    labels_[i]->setObjectName(QString::number(labelId));
    labels_[i]->setBuddy(control);
    checks_[i] = new QCheckBox(control->parentWidget()); // no text: it stands beside its field
    checks_[i]->setObjectName(QString::number(checkId));
    checks_[i]->setToolTip(tr("Write the %1 field").arg(text));
    // Screen readers name a control by its purpose: the field, and "Write Title" for its tick
    // (a combo box would else be read by the value it shows).
    const QString plain = QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    checks_[i]->setAccessibleName(tr("Write %1").arg(plain));
    control->setAccessibleName(plain);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->view()->setAccessibleName(tr("%1 choices").arg(plain));
        if (combo->lineEdit())
            combo->lineEdit()->setAccessibleName(plain);
    }
    checks_[i]->setChecked(true);
    // A click (or Space) toggles the field with the tick.
    connect(checks_[i], &QCheckBox::toggled, this,
            [this, i](bool on) { controls_[i]->setEnabled(on); });
    watchKeys(control);
    watchKeys(checks_[i]);
}

// Maps lock numbers 1 to 6 to fields; the numbers differ from the enumeration order, and genre has
// none. For other numbers `field` is left unassigned, so callers must test the result before using
// it.
bool FieldOfLockNumber(int number, TagField& field) {
    switch (number) {
    case 1:
        field = TagField::artist;
        return true;
    case 2:
        field = TagField::title;
        return true;
    case 3:
        field = TagField::album;
        return true;
    case 4:
        field = TagField::year;
        return true;
    case 5:
        field = TagField::comment;
        return true;
    case 6:
        field = TagField::track;
        return true;
    default:
        return false;
    }
}

QStringList CTagBox::SortedGenreNames() {
    QStringList names;
    for (const std::string& name : CId3v1File::GenreNames())
        names << QString::fromStdString(name);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names equal but for case are ordered by a case-sensitive comparison, which puts "A"
        // before "a". Without that second step their order would be left open, as std::sort is not
        // stable.
        int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

CTagBox::CTagBox(ListId list, QWidget* parent) : QWidget(parent), list_(list) {}

CTagBox::~CTagBox() = default;

// `controls` is read through index(field), so the caller must fill it by that index and not by the
// row order on screen. The controls are registered by addField() first, because the grid and the
// keyboard order below both use labels_ and checks_.
void CTagBox::buildLayout(const std::array<QWidget*, 7>& controls) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    for (const FieldIds& ids : kFieldIds)
        addField(ids.field, controls[index(ids.field)], ids.control, ids.label, ids.check);

    // Left: the six edit fields, stretching with the box's width, each with its check box.
    const TagField leftRows[] = {TagField::title, TagField::artist,  TagField::album,
                                 TagField::year,  TagField::comment, TagField::track};
    int row = 0;
    for (TagField field : leftRows) {
        int i = index(field);
        // The comment control may be several lines tall; top alignment keeps its label and check
        // box level with the first line.
        Qt::Alignment top = field == TagField::comment ? Qt::AlignTop : Qt::Alignment();
        grid->addWidget(labels_[i], row, 0, top);
        grid->addWidget(controls_[i], row, 1);
        grid->addWidget(checks_[i], row, 2, top);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, 4);

    // Right: the genre and the buttons, keeping their place at the right edge.
    int g = index(TagField::genre);
    const int spacing = grid->horizontalSpacing();
    // The five buttons share one width, that of the widest translated caption plus 20 pixels.
    int buttonWidth = 0;
    for (const char* text : {"Case", "Empty", "All", "None", "Invert"})
        buttonWidth = std::max(buttonWidth, fontMetrics().horizontalAdvance(tr(text)) + 20);
    grid->addWidget(labels_[g], 0, 4, 1, 2);
    grid->addWidget(controls_[g], 1, 4, 1, 2);
    grid->addWidget(checks_[g], 1, 6);
    // The right side takes what its buttons need; the edit fields get the rest.
    if (auto* combo = qobject_cast<QComboBox*>(controls_[g])) {
        // This policy sizes the combo by a minimum length instead of by its longest genre name.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(6);
    }
    // The genre control spans both button columns and the gap between them: with buttons 70 wide
    // and a spacing of 6 it is 2 * 70 + 6 = 146 wide.
    controls_[g]->setFixedWidth(2 * buttonWidth + spacing);
    struct ButtonSpec {
        int id;
        const char* text;
        const char* tip;
        int row, column;
        void (CTagBox::*action)();
    };
    // "All" and "None" have a null action because SetAllFields() needs an argument. The loop
    // connects them by id; another entry with a null action would need its own branch too, since
    // the last branch calls through the pointer.
    const ButtonSpec buttons[] = {
        {idCaseButton, "Case", "Correct the letter case of Title, Artist, Album and Comment", 2, 4,
         &CTagBox::CorrectCase},
        {idEmptyButton, "Empty", "Empty the fields", 2, 5, &CTagBox::EmptyFields},
        {idAllButton, "All", "Tick every field", 3, 4, nullptr},
        {idNoneButton, "None", "Tick no field", 3, 5, nullptr},
        {idInvertButton, "Invert", "Invert the ticks", 4, 4, &CTagBox::InvertFields},
    };
    for (const ButtonSpec& b : buttons) {
        auto* button = new QPushButton(tr(b.text), this);
        button->setObjectName(QString::number(b.id));
        button->setToolTip(tr(b.tip));
        // Otherwise a surrounding QDialog could choose one of these as its default button and
        // press it on Enter.
        button->setAutoDefault(false);
        button->setFixedWidth(buttonWidth);
        grid->addWidget(button, b.row, b.column);
        if (b.id == idAllButton)
            connect(button, &QPushButton::clicked, this, [this] { SetAllFields(true); });
        else if (b.id == idNoneButton)
            connect(button, &QPushButton::clicked, this, [this] { SetAllFields(false); });
        else
            connect(button, &QPushButton::clicked, this, [this, a = b.action] { (this->*a)(); });
        watchKeys(button);
    }
    // `row` is now 6, the first row below the edit fields; it takes the spare height, so the rows
    // above stay together at the top.
    grid->setRowStretch(row, 1);

    // Keyboard order: each field, then its check box, then the right side.
    QWidget* previous = nullptr;
    for (TagField field : leftRows) {
        for (QWidget* w : {controls_[index(field)], static_cast<QWidget*>(checks_[index(field)])}) {
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    }
    for (QWidget* w : {controls_[g], static_cast<QWidget*>(checks_[g])}) {
        setTabOrder(previous, w);
        previous = w;
    }
    for (int id : {idCaseButton, idEmptyButton, idAllButton, idNoneButton, idInvertButton}) {
        QWidget* w = button(id);
        setTabOrder(previous, w);
        previous = w;
    }
}

QPushButton* CTagBox::button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

void CTagBox::watchKeys(QWidget* control) {
    control->installEventFilter(this);
    // In an editable combo box the inner line edit has the focus and receives the keys, so it
    // needs the filter as well.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
}

bool CTagBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The Enter key of the number pad carries KeypadModifier; removing it lets that key count
        // as plain Enter.
        Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Buttons are tested before the general Enter rule, otherwise Enter on a button would
        // request writing instead of pressing it.
        if (auto* button = qobject_cast<QPushButton*>(watched);
            button && IsEnter(key) && mods == Qt::NoModifier) {
            button->click(); // Enter on a button presses that button
            return true;
        }
        if (IsEnter(key) && mods == Qt::NoModifier) {
            emit writeTagsRequested();
            return true;
        }
        if (IsEnter(key) && mods == Qt::ShiftModifier) {
            // Shift+Enter starts a new line of a multi-line comment.
            if (auto* text = qobject_cast<QPlainTextEdit*>(watched)) {
                text->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CTagBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key keeps it from travelling up to a dialog, where Esc would close the
        // window.
        event->accept(); // Esc does nothing in a box
        return;
    }
    // This handles an Enter that the focused child let through. Just Ctrl is excluded, so
    // Shift+Enter arriving here also requests writing, whereas the filter above requests it for
    // plain Enter alone.
    if (IsEnter(event) && !(event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        emit writeTagsRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- texts

std::string CTagBox::lineText(QLineEdit* edit) {
    return edit->text().toStdString();
}

void CTagBox::setLineText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
    // Setting the text leaves the cursor at the end; moving it to the front shows the beginning of
    // a long text.
    edit->setCursorPosition(0);
}

void CTagBox::showMembers() {
    programChange_ = true;
    for (TagField f : {TagField::title, TagField::artist, TagField::album, TagField::year})
        setLineText(static_cast<QLineEdit*>(controls_[index(f)]), contents[f]);
    setCommentText(contents[TagField::comment]);
    showOwnMembers();
    for (TagField f : fields())
        showKeep(f, keep_[index(f)]);
    programChange_ = false;
    resetMarks();
}

void CTagBox::showKeep(TagField field, bool keep) {
    const QString placeholder = keep ? QString::fromLatin1(kKeepText) : QString();
    const bool wasProgramChange = programChange_;
    programChange_ = true;
    QWidget* control = controls_[index(field)];
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (keep)
            edit->clear();
        edit->setPlaceholderText(placeholder);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        if (keep)
            text->clear();
        text->setPlaceholderText(placeholder);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable()) {
            if (keep)
                combo->setEditText(QString());
            combo->lineEdit()->setPlaceholderText(placeholder);
        } else {
            if (keep)
                combo->setCurrentIndex(-1);
            // Qt selects the first item when the placeholder of a combo without a choice is
            // cleared ("A Cappella" for no file): the box keeps showing no choice.
            const int shown = combo->currentIndex();
            if (combo->placeholderText() != placeholder)
                combo->setPlaceholderText(placeholder);
            if (combo->currentIndex() != shown)
                combo->setCurrentIndex(shown);
        }
    }
    programChange_ = wasProgramChange;
}

void CTagBox::markChanged(TagField field) {
    if (programChange_)
        return;
    marks_[index(field)] = true;
    // An edit made after the program filled the box counts again.
    loadedByProgram = false;
}

// Records typing apart from marks_: it sets typed_, ends the keep state and ticks the field. With
// an unlocked, unticked title showing the keep text, one call leaves typed_ true, keep_ false and
// the check box ticked.
void CTagBox::userTyped(TagField field) {
    if (programChange_)
        return;
    int i = index(field);
    typed_[i] = true;
    if (keep_[i]) {
        keep_[i] = false;
        showKeep(field, false);
    }
    // A locked field keeps its tick as it is, since its check box is not the user's to change.
    if (!locked_[i] && !isTicked(field))
        setTicked(field, true);
}

void CTagBox::resetMarks() {
    marks_.fill(false);
}

// ---- modification

bool CTagBox::CheckModified() {
    // Asking consumes the state: marks, genreChanged and loadedByProgram are all reset below, so a
    // second call with no edit in between gives false. Use hasEdits() to look without resetting.
    if (loadedByProgram) {
        modified = false;
    } else {
        // Genre is judged by genreChanged alone; its entry in marks_ is skipped in the loop.
        bool any = genreChanged;
        for (TagField f : fields())
            any = any || (f != TagField::genre && marks_[index(f)]);
        modified = any;
    }
    genreChanged = false;
    resetMarks();
    loadedByProgram = false;
    return modified;
}

// Applies the same test as CheckModified() but changes nothing, not even `modified`.
bool CTagBox::hasEdits() const {
    if (loadedByProgram)
        return false;
    if (genreChanged)
        return true;
    for (TagField f : fields())
        if (f != TagField::genre && marks_[index(f)])
            return true;
    return false;
}

// loadedByProgram is left as it is, unlike in CheckModified().
void CTagBox::clearModified() {
    modified = false;
    genreChanged = false;
    resetMarks();
}

void CTagBox::setLoadedByProgram() {
    // What the box holds now came from the program (a refresh, a write): the marks made
    // before are void; edits the user makes from here on count again.
    loadedByProgram = true;
    genreChanged = false;
    resetMarks();
}

void CTagBox::showTexts(const TagBoxTexts& texts) {
    for (TagField f : kTextBoxFields)
        contents[f] = texts.texts[f];
    setOwnMembers(texts);
    for (TagField f : fields())
        keep_[index(f)] = texts.keep.has(f);
    typed_.fill(false);
    showMembers();
    modified = false;
    genreChanged = false;
    shown_ = values();
}

// ---- buttons

void CTagBox::CorrectCase() {
    takeContents();
    CCaseCorrector corrector = settings
                                   ? CCaseCorrector(settings->casesymbols, settings->prefixwords,
                                                    settings->upperwords, settings->lowerwords)
                                   : CCaseCorrector();
    // A field showing "<keep>" holds no text of its own: it stays as it is.
    constexpr TagField kCased[] = {TagField::title, TagField::artist, TagField::album,
                                   TagField::comment};
    for (TagField f : kCased)
        if (!keep_[index(f)])
            contents[f] = corrector.CorrectCase(contents[f]);
    showMembers();
    for (TagField f : kCased)
        if (!keep_[index(f)])
            markChanged(f);
}

void CTagBox::EmptyFields() {
    for (TagField f : kTextBoxFields)
        contents[f].clear();
    emptyOwnMembers();
    // A field showing "<keep>" stays so: emptying is no typing into it.
    showMembers();
    for (TagField f : fields()) {
        if (keep_[index(f)])
            continue;
        if (!programChange_)
            typed_[index(f)] = true;
        if (f != TagField::year && f != TagField::genre && f != TagField::track)
            markChanged(f);
    }
}

namespace {
// The order in which "All", "None" and "Invert" walk a box's check boxes.
std::vector<TagField> SelectionOrder(const CTagBox& box) {
    // The seven standard fields come first, then those added fields that this box has.
    std::vector<TagField> order(std::begin(kSelectionOrder), std::end(kSelectionOrder));
    for (TagField f : ExtraFields())
        if (box.hasField(f))
            order.push_back(f);
    return order;
}
} // namespace

// Locked fields are passed over, so "All" cannot tick them.
void CTagBox::SetAllFields(bool tick) {
    for (TagField f : SelectionOrder(*this))
        if (!locked_[index(f)])
            setTicked(f, tick);
}

void CTagBox::InvertFields() {
    for (TagField f : SelectionOrder(*this)) {
        int i = index(f);
        if (locked_[i])
            continue;
        // The new tick is the opposite of the control's present state. isEnabledTo(this) leaves
        // out whether the box or its parents are disabled; isEnabled() would report every control
        // as off in a disabled box, and "Invert" would then tick them all.
        bool enabled = !controls_[i]->isEnabledTo(this);
        setTicked(f, enabled);
    }
}

// ---- check boxes

bool CTagBox::isTicked(TagField field) const {
    return checks_[index(field)]->isChecked();
}

bool CTagBox::isCheckEnabled(TagField field) const {
    // Answers from the lock state and not from the widget, so a disabled box does not make its
    // fields look locked.
    return !locked_[index(field)];
}

void CTagBox::setTicked(TagField field, bool ticked) {
    int i = index(field);
    checks_[i]->setChecked(ticked);
    // toggled is emitted just on a change of state, so without this line a control could stay out
    // of step with an unchanged tick.
    controls_[i]->setEnabled(ticked); // also when the tick did not change
}

// Locking unticks the field and greys its control and check box; unlocking ticks it again,
// whatever the tick was before. For example, (4, true) locks the year, while number 7 names no
// field and is ignored.
void CTagBox::setFieldLocked(int number, bool locked) {
    TagField field;
    if (!FieldOfLockNumber(number, field))
        return;
    int i = index(field);
    locked_[i] = locked;
    checks_[i]->setEnabled(!locked);
    setTicked(field, !locked);
}

// Sets the seven standard fields; added fields keep their ticks. Any nonzero value counts as
// ticked, while ticks() gives back 1 or 0.
void CTagBox::loadTicks(const TagBoxTicks& t) {
    setTicked(TagField::title, t.title != 0);
    setTicked(TagField::artist, t.artist != 0);
    setTicked(TagField::album, t.album != 0);
    setTicked(TagField::year, t.year != 0);
    setTicked(TagField::comment, t.comment != 0);
    setTicked(TagField::genre, t.genre != 0);
    setTicked(TagField::track, t.track != 0);
}

TagBoxTicks CTagBox::ticks() const {
    TagBoxTicks t;
    t.title = isTicked(TagField::title) ? 1 : 0;
    t.artist = isTicked(TagField::artist) ? 1 : 0;
    t.album = isTicked(TagField::album) ? 1 : 0;
    t.year = isTicked(TagField::year) ? 1 : 0;
    t.comment = isTicked(TagField::comment) ? 1 : 0;
    t.genre = isTicked(TagField::genre) ? 1 : 0;
    t.track = isTicked(TagField::track) ? 1 : 0;
    return t;
}

// ---- writing

void CTagBox::writeTagsOfFile(const std::string& path) {
    // Saving an edit writes the fields the user changed. A field left as the box showed it is
    // not written again: a write of a shown text is a change of its own where the list shows
    // it from another frame than the one the write fills (an artist from TPE2, a comment from
    // a described frame, the first of two titles).
    TagBoxValues box = values();
    for (TagField f : fields())
        if (!wasTyped(f) && BoxText(box, f) == BoxText(shown_, f))
            box.kept.set(f);
    WriteTagsOfFile(list_, box, path, settings && settings->bTime != 0);
}

// ---- focus

QWidget* CTagBox::firstField() {
    return controls_[index(TagField::title)];
}

bool CTagBox::ownsControl(QWidget* w) {
    // A null widget gives false, and the box itself counts as its own, which isAncestorOf() alone
    // would not report.
    return w && (w == this || isAncestorOf(w));
}

void CTagBox::showValidationMessage(const std::string& text) {
    // With a notifier the message goes there and no dialog opens; the message box is the fallback
    // and blocks until the user closes it.
    if (notifier) {
        notifier->notify(text, NoticeKind::error);
        return;
    }
    QMessageBox::warning(this, QStringLiteral("Tavrin"), QString::fromStdString(text));
}

} // namespace tavrin
