// SPDX-License-Identifier: GPL-3.0-or-later
// Changes to a leading ID3v2 tag: the field writes, case correction, code-page repair, lyrics
// and pictures, applied to the frames of a TagEdit; and the Id3v2Changes list they come from.
#include "tags/id3v2_tag_edit.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <textidentificationframe.h>
#include <unsynchronizedlyricsframe.h>
#include <urllinkframe.h>

#include "platform/file_error.h"

namespace tavrin {

namespace id3v2_internal {

namespace {

// The keys of the frames a field's write replaces (the year: TDRC and TYER; the others: the
// frame of their table row).
std::vector<std::string> KeysOf(TagField field) {
    if (field == TagField::year)
        return {"TDRC", "TYER"};
    return {FieldInfo(field).frame};
}

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TrimEnd(std::string text) {
    while (!text.empty() && IsWhite(text.back()))
        text.pop_back();
    return text;
}

bool IsPlainComment(const Entry& e) {
    auto* c = dynamic_cast<const v2::CommentsFrame*>(e.frame.get());
    return e.key == "COMM" && c && c->description().isEmpty();
}

// Whether a frame belongs to a field's write: a comment or URL only without description.
bool OfField(const Entry& e, TagField field, const std::vector<std::string>& keys) {
    if (field == TagField::comment)
        return IsPlainComment(e);
    if (field == TagField::url)
        return PlainUrl(e) != nullptr;
    return std::find(keys.begin(), keys.end(), e.key) != keys.end();
}

// Whether a frame holds exactly `text`: a comment its text, a URL its address, a text
// frame one value.
bool HoldsText(const Entry& e, const std::string& text) {
    if (auto* c = dynamic_cast<const v2::CommentsFrame*>(e.frame.get()))
        return Utf8(c->text()) == text;
    if (auto* u = dynamic_cast<const v2::UserUrlLinkFrame*>(e.frame.get()))
        return Utf8(u->url()) == text;
    if (auto* t = dynamic_cast<const v2::TextIdentificationFrame*>(e.frame.get())) {
        const tl::StringList values = t->fieldList();
        return values.size() == 1 && Utf8(values.front()) == text;
    }
    return false;
}

// Texts are written as ISO-8859-1 when they fit, else UTF-16 (v2.3) or UTF-8 (v2.4).
void UseLatin1WhenItFits(v2::Frame& f) {
    if (auto* t = dynamic_cast<v2::TextIdentificationFrame*>(&f))
        t->setTextEncoding(tl::String::Latin1);
    else if (auto* c = dynamic_cast<v2::CommentsFrame*>(&f))
        c->setTextEncoding(tl::String::Latin1);
    else if (auto* l = dynamic_cast<v2::UnsynchronizedLyricsFrame*>(&f))
        l->setTextEncoding(tl::String::Latin1);
    else if (auto* p = dynamic_cast<v2::AttachedPictureFrame*>(&f))
        p->setTextEncoding(tl::String::Latin1);
    else if (auto* u = dynamic_cast<v2::UserUrlLinkFrame*>(&f))
        u->setTextEncoding(tl::String::Latin1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; };
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    return true;
}

} // namespace

TagEdit::TagEdit(const Id3v2Image& img, int targetVersion)
    : img_(img), target_(targetVersion), entries_(MakeEntries(img, nullptr)) {}

bool TagEdit::empty() const {
    return std::none_of(entries_.begin(), entries_.end(),
                        [](const Entry& e) { return !e.removed; });
}

void TagEdit::apply(const Id3v2Changes::Change& c) {
    using K = Id3v2Changes::Kind;
    switch (c.kind) {
    case K::removeField:
        removeField(c.field, c.removal);
        break;
    // Both leave the tag's bytes as they are when the write would leave its frames so
    // (writeField, removeField): what the lists show is not the test, as the artist may
    // be read from TPE2 or the comment from a described frame.
    case K::setField:
        if (c.text.empty())
            removeField(c.field, c.removal);
        else
            writeField(c.field, c.text);
        break;
    case K::addField:
        if (!c.text.empty())
            writeField(c.field, c.text);
        break;
    case K::fixField:
        fixField(c.field, c.fix);
        break;
    case K::setLyrics: {
        const std::string text = TrimEnd(c.text);
        if (text.empty()) {
            removeAll("USLT");
            break;
        }
        Entry* target =
            firstOf<v2::UnsynchronizedLyricsFrame>([](const Entry& e) { return e.key == "USLT"; });
        if (!target) {
            removeAll("USLT");
            auto f = std::make_unique<v2::UnsynchronizedLyricsFrame>(tl::String::Latin1);
            f->setLanguage("XXX");
            f->setDescription(tl::String());
            f->setText(FromUtf8(text));
            attach("USLT", std::move(f));
            break;
        }
        auto* l = static_cast<v2::UnsynchronizedLyricsFrame*>(target->frame.get());
        if (TrimEnd(Utf8(l->text())) == text)
            break; // the same lyrics: the tag keeps its bytes
        removeIf([&](const Entry& e) { return e.key == "USLT" && &e != target; });
        l->setText(FromUtf8(text));
        markEdited(*target);
        break;
    }
    case K::addPicture: {
        if (c.data.empty())
            break;
        removeFirstPicture(c.pictureType);
        auto f = std::make_unique<v2::AttachedPictureFrame>();
        f->setTextEncoding(tl::String::Latin1);
        f->setMimeType(FromUtf8(c.mimeType));
        f->setType(static_cast<v2::AttachedPictureFrame::Type>(c.pictureType));
        f->setDescription(FromUtf8(c.text));
        f->setPicture(tl::ByteVector(reinterpret_cast<const char*>(c.data.data()),
                                     static_cast<unsigned int>(c.data.size())));
        attach("APIC", std::move(f));
        break;
    }
    case K::removePictures:
        removeAll("APIC");
        break;
    case K::removePictureType:
        removeFirstPicture(c.pictureType);
        break;
    case K::recodeLatin1:
        recodeLatin1(c);
        break;
    case K::setUserText:
        setUserText(c.mimeType, c.text);
        break;
    case K::removeReplayGain:
        removeIf([](const Entry& e) {
            if (e.key == "RVA2")
                return true;
            auto* t = dynamic_cast<const v2::UserTextIdentificationFrame*>(e.frame.get());
            return e.key == "TXXX" && t && StartsWithNoCase(Utf8(t->description()), "REPLAYGAIN_");
        });
        break;
    }
}

// The frames of the new tag, in order, rendered for the target version.
std::vector<uint8_t> TagEdit::renderFrames(const std::string& path) {
    if (converting_)
        return renderConverted(path);
    // Stored frames can be copied as they are when the version stays and no tag-wide
    // unsynchronisation has to be undone; otherwise TagLib renders each of them.
    const bool copyRaw = img_.version == target_ && !img_.tagUnsync();
    std::vector<uint8_t> out;
    const Entry* junk = nullptr;
    for (Entry& e : entries_) {
        if (e.removed)
            continue;
        if (e.raw && e.key.empty()) {
            junk = &e;
            continue;
        }
        if (e.raw && copyRaw && !e.edited) {
            const uint8_t* p = img_.frameBytes(*e.raw);
            out.insert(out.end(), p, p + e.raw->totalSize());
            continue;
        }
        if (!e.frame)
            refuseFrame(path, e.raw->id,
                        e.raw->encrypted ? " (it is encrypted)"
                        : e.raw->bomb    ? " (it inflates beyond 16 MB)"
                                         : "");
        if (e.raw)
            convertStored(e, path, out);
        else
            renderFrame(*e.frame, out, false);
    }
    if (junk) {
        if (!copyRaw)
            RefuseWrite(path,
                        "the bytes after its last frame cannot be written as " + targetName());
        // Bytes no reader understands go last, so new frames stay readable before them.
        const uint8_t* p = img_.frameBytes(*junk->raw);
        out.insert(out.end(), p, p + junk->raw->totalSize());
    }
    return out;
}

void TagEdit::markEdited(Entry& e, bool keepEncoding) {
    e.edited = true;
    e.keepEncoding = keepEncoding;
    changed_ = true;
}

// The first entry kept so far that TagLib read as a frame of type F and `pred` accepts.
template <class F, class Pred> Entry* TagEdit::firstOf(Pred&& pred) {
    for (Entry& e : entries_)
        if (!e.removed && dynamic_cast<F*>(e.frame.get()) && pred(e))
            return &e;
    return nullptr;
}

// A non-empty text into the field's first frame (kept in its place), the field's other
// frames removed; a new frame when the field has none. When the field's only frame holds
// the text already, nothing changes (the frame keeps its bytes and encoding).
void TagEdit::writeField(TagField field, const std::string& text) {
    const auto keys = KeysOf(field);
    auto ofField = [&](const Entry& e) { return OfField(e, field, keys); };
    Entry* target = field == TagField::comment ? firstOf<v2::CommentsFrame>(ofField)
                    : field == TagField::url   ? firstOf<v2::UserUrlLinkFrame>(ofField)
                                               : firstOf<v2::TextIdentificationFrame>(ofField);
    const bool alone = std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.removed && &e != target && ofField(e);
    });
    if (target && alone && HoldsText(*target, text))
        return;
    removeIf([&](const Entry& e) { return &e != target && ofField(e); });
    if (!target) {
        attachText(field, text);
        return;
    }
    if (auto* c = dynamic_cast<v2::CommentsFrame*>(target->frame.get()))
        c->setText(FromUtf8(text));
    else if (auto* u = dynamic_cast<v2::UserUrlLinkFrame*>(target->frame.get()))
        u->setUrl(FromUtf8(text));
    else
        static_cast<v2::TextIdentificationFrame*>(target->frame.get())->setText(FromUtf8(text));
    markEdited(*target);
}

// The TXXX frames described `description` (any letter case): the first gets the text (and
// the description as given), the others go.
void TagEdit::setUserText(const std::string& description, const std::string& text) {
    auto ofIt = [&](const Entry& e) {
        auto* t = dynamic_cast<const v2::UserTextIdentificationFrame*>(e.frame.get());
        if (e.key != "TXXX" || !t)
            return false;
        const std::string d = Utf8(t->description());
        return d.size() == description.size() && StartsWithNoCase(d, description);
    };
    if (text.empty()) {
        removeIf(ofIt);
        return;
    }
    Entry* target = firstOf<v2::UserTextIdentificationFrame>(ofIt);
    const bool alone = std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.removed && &e != target && ofIt(e);
    });
    if (target && alone) {
        auto* t = static_cast<v2::UserTextIdentificationFrame*>(target->frame.get());
        const tl::StringList values = t->fieldList();
        if (values.size() == 2 && Utf8(values[0]) == description && Utf8(values[1]) == text)
            return; // the same value: the tag keeps its bytes
    }
    removeIf([&](const Entry& e) { return &e != target && ofIt(e); });
    if (!target) {
        attach("TXXX",
               std::make_unique<v2::UserTextIdentificationFrame>(
                   FromUtf8(description), tl::StringList(FromUtf8(text)), tl::String::Latin1));
        return;
    }
    auto* t = static_cast<v2::UserTextIdentificationFrame*>(target->frame.get());
    t->setDescription(FromUtf8(description));
    t->setText(FromUtf8(text));
    markEdited(*target);
}

// Case correction of the frame the field is read from, value by value. A value the fix
// would empty keeps its text.
void TagEdit::fixField(TagField field, const Id3v2TextFix& fix) {
    Entry* e = const_cast<Entry*>(FieldSource(entries_, field));
    if (!e)
        return;
    auto fixed = [&](const tl::String& value, tl::String::Type encoding) {
        const std::string old = Utf8(value);
        std::string text = fix(old, encoding == tl::String::Latin1);
        return text.empty() ? old : text;
    };
    if (auto* c = dynamic_cast<v2::CommentsFrame*>(e->frame.get())) {
        if (!c->description().isEmpty())
            return; // a described comment is not the user's comment text
        const std::string text = fixed(c->text(), c->textEncoding());
        if (text == Utf8(c->text()))
            return;
        c->setText(FromUtf8(text));
        markEdited(*e, true);
        return;
    }
    auto* t = dynamic_cast<v2::TextIdentificationFrame*>(e->frame.get());
    if (!t)
        return;
    tl::StringList values;
    bool changed = false;
    for (const tl::String& value : t->fieldList()) {
        const std::string text = fixed(value, t->textEncoding());
        changed = changed || text != Utf8(value);
        values.append(FromUtf8(text));
    }
    if (!changed)
        return;
    t->setText(values);
    markEdited(*e, true);
}

// Texts stored as ISO-8859-1 taken as bytes of another code page (Id3v2Changes::recodeLatin1).
void TagEdit::recodeLatin1(const Id3v2Changes::Change& c) {
    const tl::String::Type unicode = target_ == 4 ? tl::String::UTF8 : tl::String::UTF16;
    // The text `value` really is; false (and the refusal set) when its bytes are not text
    // in the code page.
    auto recode = [&](const tl::String& value, const std::string& where, tl::String& out) -> bool {
        const tl::ByteVector bytes = value.data(tl::String::Latin1);
        std::optional<std::string> text = c.recode(std::string_view(bytes.data(), bytes.size()));
        if (!text) {
            if (refusal_.empty())
                refusal_ = "frame " + where + " holds bytes that are not text in " + c.text;
            return false;
        }
        out = FromUtf8(*text);
        return true;
    };
    // A frame with a description is named with it: TXXX "MOOD".
    auto described = [](const std::string& id, const tl::String& description) {
        return description.isEmpty() ? id : id + " \"" + Utf8(description) + "\"";
    };
    auto tell = [&](std::string where, const tl::String& before, const tl::String& after) {
        if (c.recoded && before != after)
            c.recoded->push_back({std::move(where), Utf8(before), Utf8(after)});
    };
    for (Entry& e : entries_) {
        if (e.removed || !e.frame)
            continue;
        v2::Frame* f = e.frame.get();
        const std::string id(f->frameID().data(), f->frameID().size());
        if (auto* t = dynamic_cast<v2::TextIdentificationFrame*>(f)) {
            if (t->textEncoding() != tl::String::Latin1)
                continue;
            // A TXXX frame's list starts with its description.
            const bool user = dynamic_cast<v2::UserTextIdentificationFrame*>(f) != nullptr;
            const tl::StringList before = t->fieldList();
            tl::StringList after;
            for (const tl::String& value : before) {
                tl::String fixed;
                if (!recode(value, id, fixed))
                    return;
                after.append(fixed);
            }
            if (after == before)
                continue;
            const tl::String shownBefore = t->toString();
            t->setText(after);
            t->setTextEncoding(unicode);
            markEdited(e, true);
            if (user) {
                tell(id + " description", before.front(), after.front());
                tl::StringList oldValues = before, newValues = after;
                oldValues.erase(oldValues.begin());
                newValues.erase(newValues.begin());
                tell(described(id, after.front()), oldValues.toString(" / "),
                     newValues.toString(" / "));
            } else {
                tell(id, shownBefore, t->toString());
            }
            continue;
        }
        auto recodePair = [&](auto* frame) {
            if (frame->textEncoding() != tl::String::Latin1)
                return true;
            tl::String description, text;
            if (!recode(frame->description(), id, description) || !recode(frame->text(), id, text))
                return false;
            if (description == frame->description() && text == frame->text())
                return true;
            tell(id + " description", frame->description(), description);
            tell(described(id, description), frame->text(), text);
            frame->setDescription(description);
            frame->setText(text);
            frame->setTextEncoding(unicode);
            markEdited(e, true);
            return true;
        };
        bool ok = true;
        if (auto* comment = dynamic_cast<v2::CommentsFrame*>(f))
            ok = recodePair(comment);
        else if (auto* lyrics = dynamic_cast<v2::UnsynchronizedLyricsFrame*>(f))
            ok = recodePair(lyrics);
        if (!ok)
            return;
    }
}

void TagEdit::removeIf(const std::function<bool(const Entry&)>& pred, bool firstOnly) {
    for (Entry& e : entries_) {
        if (e.removed || !pred(e))
            continue;
        e.removed = true;
        changed_ = true;
        if (firstOnly)
            return;
    }
}

void TagEdit::removeAll(const std::string& key) {
    removeIf([&](const Entry& e) { return e.key == key; });
}

void TagEdit::removeField(TagField field, CommentRemoval removal) {
    if (field == TagField::comment) {
        removeIf([&](const Entry& e) {
            if (e.key != "COMM")
                return false;
            return removal == CommentRemoval::all || IsPlainComment(e);
        });
        return;
    }
    const auto keys = KeysOf(field);
    removeIf([&](const Entry& e) { return OfField(e, field, keys); });
}

void TagEdit::removeFirstPicture(int type) {
    removeIf(
        [&](const Entry& e) {
            auto* p = dynamic_cast<const v2::AttachedPictureFrame*>(e.frame.get());
            return e.key == "APIC" && p && static_cast<int>(p->type()) == type;
        },
        true);
}

void TagEdit::attach(const std::string& key, std::unique_ptr<v2::Frame> frame) {
    Entry e;
    e.key = key;
    e.frame = std::move(frame);
    entries_.push_back(std::move(e));
    changed_ = true;
}

void TagEdit::attachText(TagField field, const std::string& text) {
    if (field == TagField::comment) {
        auto f = std::make_unique<v2::CommentsFrame>(tl::String::Latin1);
        f->setLanguage("XXX");
        f->setDescription(tl::String());
        f->setText(FromUtf8(text));
        attach("COMM", std::move(f));
        return;
    }
    if (field == TagField::url) {
        auto f = std::make_unique<v2::UserUrlLinkFrame>(tl::String::Latin1);
        f->setDescription(tl::String());
        f->setUrl(FromUtf8(text));
        attach("WXXX", std::move(f));
        return;
    }
    const char* id = FieldInfo(field).frame;
    if (field == TagField::year)
        id = target_ == 3 ? "TYER" : "TDRC";
    auto f = std::make_unique<v2::TextIdentificationFrame>(tl::ByteVector(id), tl::String::Latin1);
    f->setText(FromUtf8(text));
    attach(id, std::move(f));
}

// `keepEncoding`: a frame whose case was corrected keeps its text encoding; every other
// frame rendered gets ISO-8859-1 when its texts fit.
void TagEdit::renderFrame(v2::Frame& f, std::vector<uint8_t>& out, bool keepEncoding) {
    if (!keepEncoding)
        UseLatin1WhenItFits(f);
    FrameHeaderAccess::of(f)->setVersion(static_cast<unsigned>(target_));
    tl::ByteVector bytes = f.render();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// "Tag left unchanged: frame CRM cannot be written as ID3v2.3" (+ `more`).
void TagEdit::refuseFrame(const std::string& path, const std::string& id,
                          const std::string& more) const {
    std::string shown;
    for (char ch : id)
        shown += (ch >= 0x21 && ch <= 0x7E) ? ch : '?';
    RefuseWrite(path, "frame " + shown + " cannot be written as " + targetName() + more);
}

} // namespace id3v2_internal

// ---- Id3v2Changes

FileError NoAudioAfterId3v2Tag(const std::string& path, const std::string& outcome) {
    return FileError::refused("No audio frame found after the ID3v2 tag; " + outcome, path);
}

Id3v2Changes& Id3v2Changes::setField(TagField field, const std::string& text,
                                     CommentRemoval removal) {
    Change c;
    c.kind = Kind::setField;
    c.field = field;
    c.text = text;
    c.removal = removal;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::addField(TagField field, const std::string& text) {
    if (text.empty())
        return *this;
    Change c;
    c.kind = Kind::addField;
    c.field = field;
    c.text = text;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::removeField(TagField field, CommentRemoval removal) {
    Change c;
    c.kind = Kind::removeField;
    c.field = field;
    c.removal = removal;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::fixField(TagField field, Id3v2TextFix fix) {
    Change c;
    c.kind = Kind::fixField;
    c.field = field;
    c.fix = std::move(fix);
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::recodeLatin1(const std::string& codePage, Id3v2Recode recode,
                                         std::vector<Id3v2RecodedText>* changed) {
    Change c;
    c.kind = Kind::recodeLatin1;
    c.text = codePage;
    c.recode = std::move(recode);
    c.recoded = changed;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::setLyrics(const std::string& text) {
    Change c;
    c.kind = Kind::setLyrics;
    c.text = text;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::removeLyrics() {
    return setLyrics(std::string());
}

Id3v2Changes& Id3v2Changes::addPicture(std::vector<uint8_t> data, const std::string& mimeType,
                                       int pictureType, const std::string& description) {
    Change c;
    c.kind = Kind::addPicture;
    c.data = std::move(data);
    c.mimeType = mimeType;
    c.pictureType = pictureType;
    c.text = description;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::removePictures() {
    Change c;
    c.kind = Kind::removePictures;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::setUserText(const std::string& description, const std::string& text) {
    Change c;
    c.kind = Kind::setUserText;
    c.mimeType = description;
    c.text = text;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::removeReplayGain() {
    Change c;
    c.kind = Kind::removeReplayGain;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::removePictureType(int pictureType) {
    Change c;
    c.kind = Kind::removePictureType;
    c.pictureType = pictureType;
    changes_.push_back(std::move(c));
    return *this;
}

} // namespace tavrin
