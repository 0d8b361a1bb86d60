// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_access.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <id3v2frame.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <textidentificationframe.h>
#include <tstring.h>
#include <unknownframe.h>
#include <unsynchronizedlyricsframe.h>
#include <urllinkframe.h>

#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/appended_tags.h"
#include "tags/id3v2_frame_walk.h"
#include "tags/id3v2_plain_text.h"
#include "tags/image_header.h"
#include "tags/mpeg_frame_header.h"

namespace tavrin {

namespace {

namespace tl = TagLib;
namespace v2 = TagLib::ID3v2;

std::atomic<int> g_newVersion{3};

// The padding a tag gets when it has to grow (and a new tag).
constexpr size_t kNewPadding = 1024;
// The largest tag body a header can describe (28-bit synchsafe size).
constexpr size_t kMaxTagBody = (size_t(1) << 28) - 1;

std::string Utf8(const tl::String& s) {
    return s.to8Bit(true);
}

// TagLib makes an empty string of a text that is not valid UTF-8; such a text never reaches
// a frame (the texts from outside are read by ReadInputText first): the write is refused.
tl::String FromUtf8(const std::string& s) {
    if (!IsValidUtf8(s))
        throw FileError::refused("a text to write is not valid UTF-8", std::string());
    return tl::String(s, tl::String::UTF8);
}

// TagLib keeps a frame's header protected; its id and version are set through it.
struct FrameHeaderAccess : v2::Frame {
    static v2::Frame::Header* of(const v2::Frame& f) { return (f.*(&FrameHeaderAccess::header))(); }
};

// ID3v2.2 ids of the frames Tavrin reads, as their ID3v2.4 ids.
const char* V22Key(const std::string& id) {
    static const char* const map[][2] = {
        {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TCM", "TCOM"},
        {"TAL", "TALB"}, {"TYE", "TDRC"}, {"TCO", "TCON"}, {"TRK", "TRCK"}, {"COM", "COMM"},
        {"ULT", "USLT"}, {"PIC", "APIC"}, {"TPA", "TPOS"}, {"TBP", "TBPM"}, {"TPB", "TPUB"},
        {"TOA", "TOPE"}, {"TCR", "TCOP"}, {"TEN", "TENC"}, {"WXX", "WXXX"},
    };
    for (const auto& m : map)
        if (id.compare(0, 3, m[0]) == 0)
            return m[1];
    return nullptr;
}

// The ID3v2.4 id a stored frame stands for (what TagLib calls it after reading).
std::string KeyOf(const Id3v2RawFrame& f, int version) {
    if (f.id.empty())
        return std::string();
    if (version == 2 || (version == 3 && f.id.size() == 4 && f.id[3] == '\0')) {
        const char* k = V22Key(f.id);
        return k ? std::string(k) : f.id.substr(0, 3);
    }
    if (version == 3) {
        if (f.id == "TYER")
            return "TDRC";
        if (f.id == "TORY")
            return "TDOR";
        if (f.id == "IPLS")
            return "TIPL";
    }
    return f.id;
}

// Parses one frame with TagLib. The genre frame is parsed under another name so TagLib does
// not rewrite "(17)" as "17": its text stays as stored.
std::unique_ptr<v2::Frame> ParseFrame(const Id3v2Image& img, const Id3v2RawFrame& f,
                                      const v2::Header& tagHeader, const std::string& key) {
    if (!f.parseable())
        return nullptr;
    tl::ByteVector data(reinterpret_cast<const char*>(img.frameBytes(f)),
                        static_cast<unsigned int>(f.totalSize()));
    const bool genre = key == "TCON";
    if (genre)
        data[2] = 'Y'; // "TCON" -> "TCYN", "TCO" -> "TCY": an unknown text frame to TagLib
    // TagLib does not say its frame factory may run on two threads at once, and a load reads
    // files on several: one frame is made at a time (few frames come here while loading).
    static std::mutex factoryLock;
    std::unique_lock lock(factoryLock);
    std::unique_ptr<v2::Frame> frame(v2::FrameFactory::instance()->createFrame(data, &tagHeader));
    lock.unlock();
    if (frame && genre)
        FrameHeaderAccess::of(*frame)->setFrameID("TCON");
    return frame;
}

tl::ByteVector TagLibHeaderBytes(const Id3v2Image& img) {
    std::vector<uint8_t> h = img.normalisedHeader();
    return tl::ByteVector(reinterpret_cast<const char*>(h.data()), 10);
}

// One frame of a tag being read or changed: its stored bytes and, when TagLib could read it,
// the parsed frame.
struct Entry {
    std::string key;                    // ID3v2.4 id ("" for unreadable bytes after the frames)
    const Id3v2RawFrame* raw = nullptr; // null for a new frame
    std::unique_ptr<v2::Frame> frame;
    int pictureData = -1; // APIC read without TagLib: 1 with data, 0 without, -1 not looked at
    // APIC: the picture type and the image's pixel size from its header (0 x 0: not known).
    int pictureType = -1;
    ImageSize pictureSize;
    // A plain text or comment frame read without TagLib: its data (in the walked image), and
    // for a comment whether its description is "ID3v1 Comment".
    const uint8_t* plainData = nullptr;
    bool v1Comment = false;
    bool removed = false;
    bool edited = false;       // a stored frame whose texts were changed in place
    bool keepEncoding = false; // edited by case correction: its text encoding stays
    std::string convertedId;   // version conversion: the id it is written under ("": stored id)
};

std::string TextOf(const v2::Frame& f) {
    return Utf8(f.toString());
}

// Whether the entry stands for a frame TagLib would read (and so may give a field its text).
bool IsRead(const Entry& e) {
    return e.frame || e.plainData;
}

bool IsComment(const Entry& e) {
    return e.plainData ? e.key == "COMM"
                       : dynamic_cast<const v2::CommentsFrame*>(e.frame.get()) != nullptr;
}

bool IsV1Comment(const Entry& e) {
    if (e.plainData)
        return e.v1Comment;
    return static_cast<const v2::CommentsFrame*>(e.frame.get())->description() == "ID3v1 Comment";
}

// A URL frame without description: what the URL field shows.
const v2::UserUrlLinkFrame* PlainUrl(const Entry& e) {
    auto* u = dynamic_cast<const v2::UserUrlLinkFrame*>(e.frame.get());
    return e.key == "WXXX" && u && u->description().isEmpty() ? u : nullptr;
}

// The text TagLib gives a frame: decoded here for a plain frame, else TagLib's.
std::string EntryText(const Entry& e) {
    if (auto* u = PlainUrl(e))
        return Utf8(u->url());
    if (!e.plainData)
        return TextOf(*e.frame);
    std::string text;
    if (e.key == "COMM")
        ReadPlainCommentFrame(e.plainData, e.raw->dataSize, nullptr, &text);
    else
        ReadPlainTextFrame(e.plainData, e.raw->dataSize, &text);
    return text;
}

bool IsPictureWithData(const Entry& e) {
    if (e.key != "APIC")
        return false;
    if (e.pictureData >= 0)
        return e.pictureData == 1;
    if (auto* p = dynamic_cast<const v2::AttachedPictureFrame*>(e.frame.get()))
        return !p->picture().isEmpty();
    return e.raw && !e.frame && e.raw->dataSize > 0; // compressed or encrypted: data is there
}

// Whether a stored picture frame holds picture data, read from its bytes (so a large picture
// is not copied just to learn that); -1 when its flags leave that to TagLib. With data, the
// entry gets the picture type and the size the image's header gives.
int PlainPictureHasData(const Id3v2Image& img, const Id3v2RawFrame& f, Entry& e) {
    if (!f.validId || (f.flags & 0x00FF) || img.tagUnsync())
        return -1;
    const uint8_t* d = img.frameBytes(f) + f.headerSize;
    const size_t n = f.dataSize;
    if (n < 1)
        return 0;
    const uint8_t encoding = d[0];
    size_t pos = 1;
    if (img.version == 2) {
        pos += 3; // image format
    } else {
        const void* nul = std::memchr(d + pos, 0, n - pos);
        if (!nul)
            return 0;
        pos = static_cast<size_t>(static_cast<const uint8_t*>(nul) - d) + 1; // MIME type
    }
    const size_t typeAt = pos;
    pos += 1; // picture type
    if (pos >= n)
        return 0;
    // The description ends with one zero byte, two (aligned) in UTF-16.
    if (encoding == 1 || encoding == 2) {
        size_t i = pos;
        while (i + 1 < n && (d[i] != 0 || d[i + 1] != 0))
            i += 2;
        if (i + 1 >= n)
            return 0;
        pos = i + 2;
    } else {
        const void* nul = std::memchr(d + pos, 0, n - pos);
        if (!nul)
            return 0;
        pos = static_cast<size_t>(static_cast<const uint8_t*>(nul) - d) + 1;
    }
    if (pos >= n)
        return 0;
    e.pictureType = d[typeAt];
    e.pictureSize = ImageSizeFromHeader(d + pos, n - pos).value_or(ImageSize{});
    return 1;
}

// The picture type and pixel size of a picture frame TagLib read.
void NotePictureOf(Entry& e) {
    auto* p = dynamic_cast<const v2::AttachedPictureFrame*>(e.frame.get());
    if (!p || p->picture().isEmpty())
        return;
    const TagLib::ByteVector& data = p->picture();
    e.pictureType = static_cast<int>(p->type());
    e.pictureSize = ImageSizeFromHeader(reinterpret_cast<const uint8_t*>(data.data()), data.size())
                        .value_or(ImageSize{});
}

// The picture the Picture column names: the first front cover (type 3) with data, else the
// first picture with data; null without one.
const Entry* ShownPicture(const std::vector<Entry>& entries) {
    const Entry* first = nullptr;
    for (const Entry& e : entries) {
        if (e.removed || !IsPictureWithData(e))
            continue;
        if (e.pictureType == 3)
            return &e;
        if (!first)
            first = &e;
    }
    return first;
}

// The entry a field's text is read from: the first TIT2 / TALB / TRCK / TCON; for the year the
// first TDRC, else the first TYER; for the artist the first present of TPE1, TPE2, TPE3, TCOM;
// for the comment the first COMM, or the one after it when the first is described "ID3v1
// Comment". Null when the field reads "".
const Entry* FieldSource(const std::vector<Entry>& entries, Id3v2Field field) {
    auto first = [&](const char* key) -> const Entry* {
        for (const Entry& e : entries)
            if (!e.removed && IsRead(e) && e.key == key)
                return &e;
        return nullptr;
    };
    switch (field) {
    case Id3v2Field::title:
        return first("TIT2");
    case Id3v2Field::artist:
        for (const char* k : {"TPE1", "TPE2", "TPE3", "TCOM"})
            if (const Entry* e = first(k))
                return e;
        return nullptr;
    case Id3v2Field::album:
        return first("TALB");
    case Id3v2Field::year: {
        // TDRC before TYER, whatever the tag's version (v2.4 tags often keep a TYER; v2.3 ones
        // may hold a TDRC). TagLib reads a TYER (TYE) of v2.2/v2.3 as TDRC: the stored id
        // tells them apart.
        auto isTyer = [](const Entry& e) {
            return e.key == "TYER" || (e.raw && e.raw->id.compare(0, 3, "TYE") == 0);
        };
        for (bool tyer : {false, true})
            for (const Entry& e : entries)
                if (!e.removed && IsRead(e) && (e.key == "TDRC" || e.key == "TYER") &&
                    isTyer(e) == tyer)
                    return &e;
        return nullptr;
    }
    case Id3v2Field::comment: {
        const Entry* c0 = nullptr;
        for (const Entry& e : entries) {
            if (e.removed || !IsComment(e))
                continue;
            if (c0 || !IsV1Comment(e))
                return &e;
            c0 = &e;
        }
        return c0;
    }
    case Id3v2Field::track:
        return first("TRCK");
    case Id3v2Field::genre:
        return first("TCON");
    case Id3v2Field::url:
        for (const Entry& e : entries)
            if (!e.removed && PlainUrl(e))
                return &e;
        return nullptr;
    default: // an added text field: its frame
        return first(FieldInfo(field).frame);
    }
}

// The text of a field as the lists show it.
std::string FieldText(const std::vector<Entry>& entries, Id3v2Field field) {
    const Entry* e = FieldSource(entries, field);
    return e ? EntryText(*e) : std::string();
}

// The read view over parsed entries.
Id3v2Fields FieldsOf(const std::vector<Entry>& entries, bool hasTag, bool lyricsAfterAudio) {
    Id3v2Fields out;
    out.noTag = hasTag ? 0 : 1;
    for (const TagFieldInfo& row : TagFieldTable())
        SetFieldText(out, row.field, FieldText(entries, row.v2));
    bool lyrics =
        std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.key == "USLT"; });
    out.noLyrics = (lyrics || lyricsAfterAudio) ? 0 : 1;
    const Entry* picture = ShownPicture(entries);
    out.noPicture = picture ? 0 : 1;
    if (picture) {
        out.pictureWidth = static_cast<uint16_t>(std::min(picture->pictureSize.width, 65535));
        out.pictureHeight = static_cast<uint16_t>(std::min(picture->pictureSize.height, 65535));
    }
    return out;
}

// Reads a frame of the read view without TagLib when its bytes are plain (no compression,
// encryption, unsynchronisation or data length indicator, a text or comment frame) and the
// decoder can say what TagLib would read; the entry then keeps where its data is.
void ReadPlainFrame(const Id3v2Image& img, const Id3v2RawFrame& f, Entry& e) {
    if (!f.parseable() || (f.flags & 0x00FF) || img.tagUnsync())
        return;
    const uint8_t* data = img.frameBytes(f) + f.headerSize;
    if (e.key == "COMM") {
        std::string description;
        if (!ReadPlainCommentFrame(data, f.dataSize, &description, nullptr))
            return;
        e.v1Comment = description == "ID3v1 Comment";
    } else if (e.key.size() == 4 && e.key[0] == 'T' && e.key != "TXXX") {
        if (!ReadPlainTextFrame(data, f.dataSize, nullptr))
            return;
    } else {
        return;
    }
    e.plainData = data;
}

// How the read view reads the frames it shows: Tavrin's own decoder where it can, or every
// one through TagLib (the reference the decoder is held to).
enum class FrameReader { own, tagLib };

// Entries of a walked tag. `wanted` limits the frames read (null: all, through TagLib); with
// it, pictures are looked at without TagLib where their flags allow, and with the own reader
// so are plain texts and comments.
std::vector<Entry> MakeEntries(const Id3v2Image& img, bool (*wanted)(const std::string& key),
                               FrameReader reader = FrameReader::tagLib) {
    std::vector<Entry> entries;
    entries.reserve(img.frames.size());
    std::optional<v2::Header> header; // made for the first frame TagLib reads
    for (const Id3v2RawFrame& f : img.frames) {
        Entry e;
        e.key = KeyOf(f, img.version);
        e.raw = &f;
        const bool want = !wanted || wanted(e.key);
        if (wanted && e.key == "APIC")
            e.pictureData = PlainPictureHasData(img, f, e);
        else if (wanted && want && reader == FrameReader::own)
            ReadPlainFrame(img, f, e);
        if (want && e.pictureData < 0 && !e.plainData) {
            if (!header)
                header.emplace(TagLibHeaderBytes(img));
            e.frame = ParseFrame(img, f, *header, e.key);
            if (e.key == "APIC")
                NotePictureOf(e);
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

bool ReadViewKey(const std::string& key) {
    static const char* const keys[] = {"TPE2", "TPE3", "TCOM", "TDRC", "TYER", "APIC"};
    for (const char* k : keys)
        if (key == k)
            return true;
    for (const TagFieldInfo& row : TagFieldTable())
        if (key == row.frame)
            return true;
    return false;
}

// ---- Files ----------------------------------------------------------------------------------

uint64_t FileSizeOf(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    return static_cast<uint64_t>(st.st_size);
}

// The leading tag's bytes (all of them the file holds) and the few bytes after it that show
// where the audio starts; empty when there is no tag.
std::vector<uint8_t> ReadLeadingTag(int fd, uint64_t fileSize, const std::string& path) {
    uint8_t head[10];
    size_t n = ReadAt(fd, head, sizeof head, 0, path);
    if (Id3v2CompleteSize(head, n) == 0)
        return {};
    size_t want = static_cast<size_t>(std::min<uint64_t>(Id3v2TagSizeNeeds(head, n), fileSize));
    std::vector<uint8_t> bytes(want);
    size_t got = ReadAt(fd, bytes.data(), want, 0, path);
    bytes.resize(got);
    return bytes;
}

// ---- Changing -------------------------------------------------------------------------------

// Thrown when a rewrite could not keep every frame: the file is left as it is, and its status
// says why ("Tag left unchanged: " + `why`).
[[noreturn]] void RefuseWrite(const std::string& path, const std::string& why) {
    throw FileError::refused("Tag left unchanged: " + why, path, ENOTSUP);
}

// The keys of the frames a field's write replaces (the year: TDRC and TYER; the others: the
// frame of their table row).
std::vector<std::string> KeysOf(Id3v2Field field) {
    if (field == Id3v2Field::year)
        return {"TDRC", "TYER"};
    return {FieldInfo(field).frame};
}

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A tag being changed: its entries and the version it will be written in.
class TagEdit {
  public:
    TagEdit(const Id3v2Image& img, int targetVersion)
        : img_(img), target_(targetVersion), entries_(MakeEntries(img, nullptr)) {}

    bool changed() const { return changed_; }
    bool empty() const {
        return std::none_of(entries_.begin(), entries_.end(),
                            [](const Entry& e) { return !e.removed; });
    }

    void apply(const Id3v2Changes::Change& c) {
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
            Entry* target = firstOf<v2::UnsynchronizedLyricsFrame>(
                [](const Entry& e) { return e.key == "USLT"; });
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
        }
    }

    // Why the changes cannot be written (the file is left as it is); empty when they can.
    const std::string& refusal() const { return refusal_; }

    // The frames of the new tag, in order, rendered for the target version.
    std::vector<uint8_t> renderFrames(const std::string& path) {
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

  private:
    static std::string TrimEnd(std::string text) {
        while (!text.empty() && IsWhite(text.back()))
            text.pop_back();
        return text;
    }

    void markEdited(Entry& e, bool keepEncoding = false) {
        e.edited = true;
        e.keepEncoding = keepEncoding;
        changed_ = true;
    }

    // The first entry kept so far that TagLib read as a frame of type F and `pred` accepts.
    template <class F, class Pred> Entry* firstOf(Pred&& pred) {
        for (Entry& e : entries_)
            if (!e.removed && dynamic_cast<F*>(e.frame.get()) && pred(e))
                return &e;
        return nullptr;
    }

    static bool IsPlainComment(const Entry& e) {
        auto* c = dynamic_cast<const v2::CommentsFrame*>(e.frame.get());
        return e.key == "COMM" && c && c->description().isEmpty();
    }

    // Whether a frame belongs to a field's write: a comment or URL only without description.
    static bool OfField(const Entry& e, Id3v2Field field, const std::vector<std::string>& keys) {
        if (field == Id3v2Field::comment)
            return IsPlainComment(e);
        if (field == Id3v2Field::url)
            return PlainUrl(e) != nullptr;
        return std::find(keys.begin(), keys.end(), e.key) != keys.end();
    }

    // Whether a frame holds exactly `text`: a comment its text, a URL its address, a text
    // frame one value.
    static bool HoldsText(const Entry& e, const std::string& text) {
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

    // A non-empty text into the field's first frame (kept in its place), the field's other
    // frames removed; a new frame when the field has none. When the field's only frame holds
    // the text already, nothing changes (the frame keeps its bytes and encoding).
    void writeField(Id3v2Field field, const std::string& text) {
        const auto keys = KeysOf(field);
        auto ofField = [&](const Entry& e) { return OfField(e, field, keys); };
        Entry* target = field == Id3v2Field::comment ? firstOf<v2::CommentsFrame>(ofField)
                        : field == Id3v2Field::url   ? firstOf<v2::UserUrlLinkFrame>(ofField)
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

    // Case correction of the frame the field is read from, value by value. A value the fix
    // would empty keeps its text.
    void fixField(Id3v2Field field, const Id3v2TextFix& fix) {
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
    void recodeLatin1(const Id3v2Changes::Change& c) {
        const tl::String::Type unicode = target_ == 4 ? tl::String::UTF8 : tl::String::UTF16;
        // The text `value` really is; false (and the refusal set) when its bytes are not text
        // in the code page.
        auto recode = [&](const tl::String& value, const std::string& where,
                          tl::String& out) -> bool {
            const tl::ByteVector bytes = value.data(tl::String::Latin1);
            std::optional<std::string> text =
                c.recode(std::string_view(bytes.data(), bytes.size()));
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
                if (!recode(frame->description(), id, description) ||
                    !recode(frame->text(), id, text))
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

    void removeIf(const std::function<bool(const Entry&)>& pred, bool firstOnly = false) {
        for (Entry& e : entries_) {
            if (e.removed || !pred(e))
                continue;
            e.removed = true;
            changed_ = true;
            if (firstOnly)
                return;
        }
    }
    void removeAll(const std::string& key) {
        removeIf([&](const Entry& e) { return e.key == key; });
    }
    void removeField(Id3v2Field field, CommentRemoval removal) {
        if (field == Id3v2Field::comment) {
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
    void removeFirstPicture(int type) {
        removeIf(
            [&](const Entry& e) {
                auto* p = dynamic_cast<const v2::AttachedPictureFrame*>(e.frame.get());
                return e.key == "APIC" && p && static_cast<int>(p->type()) == type;
            },
            true);
    }

    void attach(const std::string& key, std::unique_ptr<v2::Frame> frame) {
        Entry e;
        e.key = key;
        e.frame = std::move(frame);
        entries_.push_back(std::move(e));
        changed_ = true;
    }
    void attachText(Id3v2Field field, const std::string& text) {
        if (field == Id3v2Field::comment) {
            auto f = std::make_unique<v2::CommentsFrame>(tl::String::Latin1);
            f->setLanguage("XXX");
            f->setDescription(tl::String());
            f->setText(FromUtf8(text));
            attach("COMM", std::move(f));
            return;
        }
        if (field == Id3v2Field::url) {
            auto f = std::make_unique<v2::UserUrlLinkFrame>(tl::String::Latin1);
            f->setDescription(tl::String());
            f->setUrl(FromUtf8(text));
            attach("WXXX", std::move(f));
            return;
        }
        const char* id = FieldInfo(field).frame;
        if (field == Id3v2Field::year)
            id = target_ == 3 ? "TYER" : "TDRC";
        auto f =
            std::make_unique<v2::TextIdentificationFrame>(tl::ByteVector(id), tl::String::Latin1);
        f->setText(FromUtf8(text));
        attach(id, std::move(f));
    }

    // Texts are written as ISO-8859-1 when they fit, else UTF-16 (v2.3) or UTF-8 (v2.4).
    static void UseLatin1WhenItFits(v2::Frame& f) {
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

    // `keepEncoding`: a frame whose case was corrected keeps its text encoding; every other
    // frame rendered gets ISO-8859-1 when its texts fit.
    void renderFrame(v2::Frame& f, std::vector<uint8_t>& out, bool keepEncoding) {
        if (!keepEncoding)
            UseLatin1WhenItFits(f);
        FrameHeaderAccess::of(f)->setVersion(static_cast<unsigned>(target_));
        tl::ByteVector bytes = f.render();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

    // A stored frame rendered again: from ID3v2.2 into ID3v2.3, or out of a v2.4 tag whose
    // unsynchronisation is undone.
    void convertStored(Entry& e, const std::string& path, std::vector<uint8_t>& out) {
        v2::Frame& f = *e.frame;
        if (auto* unknown = dynamic_cast<v2::UnknownFrame*>(&f)) {
            // Frames TagLib keeps as bytes: give them a v2.3 header when a v2.2 id has one.
            const tl::ByteVector fid = f.frameID();
            std::string id(fid.data(), fid.size());
            if (img_.version == 2) {
                static const char* const map[][2] = {{"EQU", "EQUA"},
                                                     {"RVA", "RVAD"},
                                                     {"TIM", "TIME"},
                                                     {"TSI", "TSIZ"},
                                                     {"TDA", "TDAT"}};
                std::string to;
                for (const auto& m : map)
                    if (id == m[0])
                        to = m[1];
                if (to.empty() && id.size() == 4 && id.find('\0') == std::string::npos)
                    to = id;
                if (to.empty())
                    refuseFrame(path, id, "");
                if (FrameHeaderAccess::of(f)->encryption())
                    refuseFrame(path, id, " (it is encrypted)");
                id = to;
            } else if (FrameHeaderAccess::of(f)->encryption()) {
                refuseFrame(path, id, " (it is encrypted)");
            } else if (id.size() != 4) {
                refuseFrame(path, id, "");
            }
            appendUnknown(id, *unknown, out);
            return;
        }
        if (target_ == 3) {
            // ID3v2.4 ids that TagLib gave ID3v2.2 frames, back to their v2.3 names.
            tl::ByteVector id = f.frameID();
            if (id == "TDRC")
                FrameHeaderAccess::of(f)->setFrameID("TYER");
            else if (id == "TDOR")
                FrameHeaderAccess::of(f)->setFrameID("TORY");
            else if (id == "TIPL")
                FrameHeaderAccess::of(f)->setFrameID("IPLS");
        } else if (e.edited && f.frameID() == "TYER") {
            // A year written into a v2.4 tag that held it in TYER: v2.4 readers look for TDRC.
            FrameHeaderAccess::of(f)->setFrameID("TDRC");
        }
        if (f.frameID().size() != 4)
            refuseFrame(path, e.raw->id, "");
        renderFrame(f, out, e.keepEncoding);
    }

  public:
    // ---- Version conversion (between ID3v2.3 and ID3v2.4; an ID3v2.2 tag is rendered again)

    // Prepares the entries for the target version: dates mapped (TDRC <-> TYER/TDAT/TIME,
    // TDOR <-> TORY), TIPL <-> IPLS, multi-value texts joined by " / " in ID3v2.3. `kept` gets
    // the ids of the frames that have no form in the target version and are carried as they
    // are (each once, in tag order).
    void convertVersion(std::vector<std::string>& kept) {
        converting_ = true;
        changed_ = true;
        auto keep = [&](const std::string& id) {
            if (std::find(kept.begin(), kept.end(), id) == kept.end())
                kept.push_back(id);
        };
        if (img_.version == 2) {
            // ID3v2.2 frames are rendered again as every write renders them; the ones that
            // only ID3v2.3 knows keep their v2.3 ids in an ID3v2.4 tag.
            static const char* const v23Only[][2] = {{"EQU", "EQUA"}, {"RVA", "RVAD"},
                                                     {"TIM", "TIME"}, {"TSI", "TSIZ"},
                                                     {"TDA", "TDAT"}, {"TRD", "TRDA"}};
            if (target_ == 4)
                for (const Entry& e : entries_)
                    for (const auto& m : v23Only)
                        if (e.raw && e.raw->id.compare(0, 3, m[0]) == 0)
                            keep(m[1]);
            return;
        }
        if (target_ == 3)
            prepareFor23(keep);
        else
            prepareFor24(keep);
    }

  private:
    bool converting_ = false;

    static bool IsV24OnlyId(const std::string& id) {
        static const char* const ids[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN",
                                          "TDOR", "TDRC", "TDRL", "TDTG", "TIPL", "TMCL",
                                          "TMOO", "TPRO", "TSOA", "TSOP", "TSOT", "TSST"};
        return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
    }
    static bool IsV23OnlyId(const std::string& id) {
        static const char* const ids[] = {"EQUA", "IPLS", "RVAD", "TDAT", "TIME",
                                          "TORY", "TRDA", "TSIZ", "TYER"};
        return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
    }
    // The stored entries with a stored id, not removed.
    std::vector<size_t> storedWithId(const std::string& id) const {
        std::vector<size_t> found;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!entries_[i].removed && entries_[i].raw && entries_[i].raw->id == id)
                found.push_back(i);
        return found;
    }
    // The values of a text frame TagLib read (empty when it read none).
    static tl::StringList ValuesOf(const Entry& e) {
        if (auto* t = dynamic_cast<const v2::TextIdentificationFrame*>(e.frame.get()))
            return t->fieldList();
        return {};
    }
    static bool AllDigits(const std::string& s, size_t from, size_t count) {
        if (s.size() < from + count)
            return false;
        for (size_t i = from; i < from + count; ++i)
            if (s[i] < '0' || s[i] > '9')
                return false;
        return true;
    }
    static std::unique_ptr<v2::Frame> NewText(const char* id, const std::string& text) {
        auto f =
            std::make_unique<v2::TextIdentificationFrame>(tl::ByteVector(id), tl::String::Latin1);
        f->setText(FromUtf8(text));
        return f;
    }
    void insertAfter(size_t& i, const char* id, const std::string& text) {
        Entry e;
        e.key = id;
        e.frame = NewText(id, text);
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(++i), std::move(e));
    }

    // ID3v2.4 -> ID3v2.3.
    template <class Keep> void prepareFor23(Keep&& keep) {
        const bool hasV23Dates = !storedWithId("TYER").empty() || !storedWithId("TDAT").empty() ||
                                 !storedWithId("TIME").empty();
        const bool hasTory = !storedWithId("TORY").empty();
        const bool hasIpls = !storedWithId("IPLS").empty();
        for (size_t i = 0; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            if (e.removed || !e.raw || !e.frame)
                continue;
            const std::string id = e.raw->id;
            const tl::StringList values = ValuesOf(e);
            const std::string first = values.isEmpty() ? std::string() : Utf8(values.front());
            if (id == "TDRC" || id == "TDOR") {
                // "YYYY", "YYYY-MM-DD" and "YYYY-MM-DDTHH:MM" have an exact v2.3 form (TYER,
                // TDAT "DDMM", TIME "HHMM"; TORY holds the year alone). Any other timestamp is
                // kept beside the year.
                const bool date = id == "TDRC";
                const bool year = values.size() == 1 && AllDigits(first, 0, 4);
                bool exact = year && first.size() == 4;
                if (date && year && first.size() >= 10 && first[4] == '-' && first[7] == '-' &&
                    AllDigits(first, 5, 2) && AllDigits(first, 8, 2))
                    exact = first.size() == 10 ||
                            (first.size() == 16 && first[10] == 'T' && first[13] == ':' &&
                             AllDigits(first, 11, 2) && AllDigits(first, 14, 2));
                if (!year || (date ? hasV23Dates : hasTory)) {
                    keep(id);
                    continue;
                }
                e.removed = exact;
                if (!exact)
                    keep(id);
                size_t at = i;
                insertAfter(at, date ? "TYER" : "TORY", first.substr(0, 4));
                if (date && exact && first.size() >= 10)
                    insertAfter(at, "TDAT", first.substr(8, 2) + first.substr(5, 2));
                if (date && exact && first.size() == 16)
                    insertAfter(at, "TIME", first.substr(11, 2) + first.substr(14, 2));
                i = at;
                continue;
            }
            if (id == "TIPL" && !hasIpls) {
                e.convertedId = "IPLS";
                continue;
            }
            if (IsV24OnlyId(id))
                keep(id);
            if (id == "TIPL" || id == "TMCL")
                continue; // pairs of role and name: no values to join
            joinValues(e);
        }
    }

    // Values of a v2.4 multi-value text frame as one v2.3 text: "A / B". A genre keeps the
    // ID3v1 genre numbers in the v2.3 form: "(17)(52)Rock".
    void joinValues(Entry& e) {
        auto* t = dynamic_cast<v2::TextIdentificationFrame*>(e.frame.get());
        if (!t)
            return;
        const bool user = dynamic_cast<v2::UserTextIdentificationFrame*>(t) != nullptr;
        const tl::StringList values = t->fieldList();
        const unsigned from = user ? 1 : 0;
        if (values.size() <= from + 1)
            return;
        std::string numbers, text;
        for (unsigned k = from; k < values.size(); ++k) {
            const std::string v = Utf8(values[k]);
            if (e.key == "TCON" && !v.empty() && v.size() <= 3 && AllDigits(v, 0, v.size()) &&
                std::stoi(v) <= 255) {
                numbers += "(" + v + ")";
                continue;
            }
            text += (text.empty() ? "" : " / ") + v;
        }
        if (user)
            static_cast<v2::UserTextIdentificationFrame*>(t)->setText(FromUtf8(numbers + text));
        else
            t->setText(FromUtf8(numbers + text));
        markEdited(e, true);
    }

    // ID3v2.3 -> ID3v2.4.
    template <class Keep> void prepareFor24(Keep&& keep) {
        auto textOf = [&](const std::vector<size_t>& found) {
            if (found.empty())
                return std::string();
            const Entry& e = entries_[found.front()];
            if (auto* u = dynamic_cast<const v2::UnknownFrame*>(e.frame.get())) {
                std::string text;
                const tl::ByteVector d = u->data();
                if (ReadPlainTextFrame(reinterpret_cast<const uint8_t*>(d.data()), d.size(), &text))
                    return text;
                return std::string();
            }
            return e.frame ? TextOf(*e.frame) : std::string();
        };
        const std::vector<size_t> tyer = storedWithId("TYER"), tdat = storedWithId("TDAT"),
                                  time = storedWithId("TIME"), tdrc = storedWithId("TDRC"),
                                  tory = storedWithId("TORY"), tdor = storedWithId("TDOR"),
                                  ipls = storedWithId("IPLS"), tipl = storedWithId("TIPL");
        // TYER "YYYY" + TDAT "DDMM" + TIME "HHMM" -> TDRC "YYYY-MM-DDTHH:MM".
        const std::string year = textOf(tyer), day = textOf(tdat), clock = textOf(time);
        std::string stamp = year;
        bool dayUsed = false, timeUsed = false;
        if (year.size() == 4 && AllDigits(year, 0, 4) && day.size() == 4 && AllDigits(day, 0, 4)) {
            stamp += "-" + day.substr(2, 2) + "-" + day.substr(0, 2);
            dayUsed = true;
            if (clock.size() == 4 && AllDigits(clock, 0, 4)) {
                stamp += "T" + clock.substr(0, 2) + ":" + clock.substr(2, 2);
                timeUsed = true;
            }
        }
        auto dropOrKeep = [&](const std::vector<size_t>& found, bool used, const char* id) {
            for (size_t k = 0; k < found.size(); ++k) {
                if (k == 0 && used)
                    entries_[found[k]].removed = true;
                else
                    keep(id);
            }
        };
        if (!tyer.empty()) {
            if (!tdrc.empty()) {
                // The tag holds both: the v2.3 frames go when TDRC already says what they say.
                const bool same = textOf(tdrc).rfind(stamp, 0) == 0;
                dropOrKeep(tyer, same, "TYER");
                for (size_t k : tyer)
                    entries_[k].convertedId = "TYER";
                dropOrKeep(tdat, same && dayUsed, "TDAT");
                dropOrKeep(time, same && timeUsed, "TIME");
            } else {
                Entry& e = entries_[tyer.front()];
                if (stamp != year && dynamic_cast<v2::TextIdentificationFrame*>(e.frame.get())) {
                    static_cast<v2::TextIdentificationFrame*>(e.frame.get())
                        ->setText(FromUtf8(stamp));
                    markEdited(e, true);
                }
                e.convertedId = "TDRC";
                for (size_t k = 1; k < tyer.size(); ++k) {
                    entries_[tyer[k]].convertedId = "TYER";
                    keep("TYER");
                }
                dropOrKeep(tdat, dayUsed, "TDAT");
                dropOrKeep(time, timeUsed, "TIME");
            }
        } else {
            dropOrKeep(tdat, false, "TDAT");
            dropOrKeep(time, false, "TIME");
        }
        // TORY "YYYY" -> TDOR; IPLS -> TIPL.
        for (size_t k = 0; k < tory.size(); ++k) {
            Entry& e = entries_[tory[k]];
            if (k == 0 && tdor.empty()) {
                e.convertedId = "TDOR";
            } else if (k == 0 && textOf(tdor).rfind(textOf(tory), 0) == 0) {
                e.removed = true;
            } else {
                e.convertedId = "TORY";
                keep("TORY");
            }
        }
        for (size_t k = 0; k < ipls.size(); ++k) {
            entries_[ipls[k]].convertedId = k == 0 && tipl.empty() ? "TIPL" : "IPLS";
            if (entries_[ipls[k]].convertedId == "IPLS")
                keep("IPLS");
        }
        for (const Entry& e : entries_)
            if (!e.removed && e.raw && e.convertedId.empty() && IsV23OnlyId(e.raw->id))
                keep(e.raw->id);
    }

    // The first data byte of frames that start with a text encoding.
    static bool StartsWithEncoding(const std::string& id) {
        if (!id.empty() && id[0] == 'T')
            return true;
        static const char* const ids[] = {"WXXX", "COMM", "USLT", "APIC", "GEOB",
                                          "SYLT", "USER", "OWNE", "COMR", "IPLS"};
        return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
    }

    // A frame's status flags (discard on tag / file change, read only) in the target version.
    uint8_t statusFlagsFor(const Id3v2RawFrame& f) const {
        const uint8_t stored = uint8_t(f.flags >> 8);
        if (img_.version == target_ || img_.version == 2)
            return img_.version == 2 ? 0 : stored;
        return target_ == 3 ? uint8_t((stored << 1) & 0xE0) : uint8_t((stored >> 1) & 0x70);
    }

    void appendHeader(const std::string& id, uint32_t size, uint8_t status, uint8_t format,
                      std::vector<uint8_t>& out) const {
        uint8_t h[10] = {};
        std::memcpy(h, id.data(), 4);
        if (target_ == 3) {
            h[4] = uint8_t(size >> 24);
            h[5] = uint8_t(size >> 16);
            h[6] = uint8_t(size >> 8);
            h[7] = uint8_t(size);
        } else {
            WriteSynchsafe(h + 4, size);
        }
        h[8] = status;
        h[9] = format;
        out.insert(out.end(), h, h + 10);
    }

    // A frame TagLib keeps as bytes, under `id` (4 characters), without flags.
    void appendUnknown(const std::string& id, const v2::UnknownFrame& frame,
                       std::vector<uint8_t>& out) const {
        const tl::ByteVector data = frame.data();
        appendHeader(id, data.size(), 0, 0, out);
        out.insert(out.end(), data.begin(), data.end());
    }

    // The frames of a converted tag. A frame whose content is the same in both versions keeps
    // its data bytes (only its header is written for the target version); frames that change
    // (dates, joined values, UTF-8 texts of a v2.3 tag, compressed or unsynchronised frames)
    // are rendered by TagLib.
    std::vector<uint8_t> renderConverted(const std::string& path) {
        if (img_.version == 2) {
            converting_ = false;
            return renderFrames(path);
        }
        std::vector<uint8_t> out;
        for (Entry& e : entries_) {
            if (e.removed)
                continue;
            if (!e.raw) {
                renderFrame(*e.frame, out, false);
                continue;
            }
            const Id3v2RawFrame& f = *e.raw;
            if (e.key.empty())
                RefuseWrite(path,
                            "the bytes after its last frame cannot be written as " + targetName());
            const std::string id = e.convertedId.empty() ? f.id : e.convertedId;
            const uint16_t grouping = img_.version == 3 ? 0x0020 : 0x0040;
            const uint16_t otherFormat = uint16_t(f.flags & 0x00FF & ~grouping);
            const uint8_t* data = img_.frameBytes(f) + f.headerSize;
            bool render = e.edited || otherFormat != 0 || img_.tagUnsync();
            bool utf8 = false;
            if (target_ == 3 && StartsWithEncoding(id) && f.dataSize > 0 && !otherFormat &&
                (data[0] == 2 || data[0] == 3)) {
                render = true;
                utf8 = true;
            }
            if (!render) {
                appendHeader(id, uint32_t(f.dataSize), statusFlagsFor(f),
                             (f.flags & grouping) ? uint8_t(target_ == 3 ? 0x20 : 0x40) : 0, out);
                out.insert(out.end(), data, data + f.dataSize);
                continue;
            }
            if (!e.frame)
                refuseFrame(path, f.id,
                            f.encrypted ? " (it is encrypted)"
                            : f.bomb    ? " (it inflates beyond 16 MB)"
                                        : "");
            if (f.flags & grouping)
                refuseFrame(path, f.id, " (it is grouped and compressed or unsynchronised)");
            const size_t start = out.size();
            if (auto* unknown = dynamic_cast<v2::UnknownFrame*>(e.frame.get())) {
                if (utf8)
                    refuseFrame(path, f.id, " (its UTF-8 text has no ID3v2.3 form)");
                appendUnknown(id, *unknown, out);
            } else {
                FrameHeaderAccess::of(*e.frame)->setFrameID(tl::ByteVector(id.c_str(), 4));
                renderFrame(*e.frame, out, true);
            }
            out[start + 8] = statusFlagsFor(f);
        }
        return out;
    }

  private:
    std::string targetName() const { return "ID3v2." + std::to_string(target_); }

    // "Tag left unchanged: frame CRM cannot be written as ID3v2.3" (+ `more`).
    [[noreturn]] void refuseFrame(const std::string& path, const std::string& id,
                                  const std::string& more) const {
        std::string shown;
        for (char ch : id)
            shown += (ch >= 0x21 && ch <= 0x7E) ? ch : '?';
        RefuseWrite(path, "frame " + shown + " cannot be written as " + targetName() + more);
    }

    const Id3v2Image& img_;
    int target_;
    std::vector<Entry> entries_;
    bool changed_ = false;
    std::string refusal_;
};

std::vector<uint8_t> TagHeader(int version, size_t bodySize) {
    std::vector<uint8_t> h{'I', 'D', '3', static_cast<uint8_t>(version), 0, 0, 0, 0, 0, 0};
    WriteSynchsafe(h.data() + 6, static_cast<uint32_t>(bodySize));
    return h;
}

void CopyRange(int from, uint64_t fromOffset, int to, uint64_t toOffset, const std::string& path) {
    std::vector<uint8_t> buf(1 << 20);
    for (;;) {
        size_t n = ReadAt(from, buf.data(), buf.size(), static_cast<long long>(fromOffset), path);
        if (n == 0)
            break;
        WriteAllAt(to, buf.data(), n, static_cast<long long>(toOffset), path);
        fromOffset += n;
        toOffset += n;
    }
}

void SyncFile(int fd, const std::string& path) {
    if (int err = InjectedFault("fsync", path))
        throw FileError::fromErrno(err, path);
    if (::fsync(fd) != 0)
        throw FileError::fromErrno(errno, path);
}

} // namespace

// ---- Settings -------------------------------------------------------------------------------

void SetNewId3v2Version(int version) {
    if (version == 3 || version == 4)
        g_newVersion.store(version);
}

int NewId3v2Version() {
    return g_newVersion.load();
}

// ---- Reading --------------------------------------------------------------------------------

uint64_t Id3v2TagSize(const uint8_t* head, size_t size) {
    return Id3v2TagExtent(head, size);
}

uint64_t Id3v2TagSizeNeeds(const uint8_t* head, size_t size) {
    const uint64_t declared = Id3v2CompleteSize(head, size);
    return declared == 0 ? 0 : declared + kId3v2AudioCheckBytes;
}

namespace {

Id3v2Fields ReadView(const uint8_t* tag, size_t size, bool lyricsAfterAudio, FrameReader reader) {
    Id3v2Image img = WalkId3v2Tag(tag, size);
    if (img.version == 0)
        return FieldsOf({}, false, lyricsAfterAudio);
    std::vector<Entry> entries = MakeEntries(img, ReadViewKey, reader);
    Id3v2Fields out = FieldsOf(entries, true, lyricsAfterAudio);
    out.version = img.version;
    return out;
}

bool SameFields(const Id3v2Fields& a, const Id3v2Fields& b) {
    return a.title == b.title && a.artist == b.artist && a.album == b.album && a.year == b.year &&
           a.comment == b.comment && a.track == b.track && a.genre == b.genre &&
           a.noLyrics == b.noLyrics && a.noPicture == b.noPicture && a.noTag == b.noTag &&
           a.pictureWidth == b.pictureWidth && a.pictureHeight == b.pictureHeight;
}

// TAVRIN_ID3V2_CROSSCHECK=1 (the test suite sets it): every read is done both ways and a
// difference stops the program, with the tag's bytes on stderr.
bool CrossCheckOn() {
    static const bool on = [] {
        const char* v = std::getenv("TAVRIN_ID3V2_CROSSCHECK");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

[[noreturn]] void CrossCheckFailed(const uint8_t* tag, size_t size, const Id3v2Fields& own,
                                   const Id3v2Fields& ref) {
    std::fprintf(stderr, "ID3v2 read view differs from TagLib's:\n");
    auto line = [](const char* what, const std::string& a, const std::string& b) {
        if (a != b)
            std::fprintf(stderr, "  %s: own \"%s\", TagLib \"%s\"\n", what, a.c_str(), b.c_str());
    };
    line("title", own.title, ref.title);
    line("artist", own.artist, ref.artist);
    line("album", own.album, ref.album);
    line("year", own.year, ref.year);
    line("comment", own.comment, ref.comment);
    line("track", own.track, ref.track);
    line("genre", own.genre, ref.genre);
    std::fprintf(stderr, "  flags own %d %d %d, TagLib %d %d %d\n  tag:", own.noTag, own.noLyrics,
                 own.noPicture, ref.noTag, ref.noLyrics, ref.noPicture);
    for (size_t i = 0; i < size && i < 4096; ++i)
        std::fprintf(stderr, " %02x", tag[i]);
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

Id3v2Fields ParseId3v2Fields(const uint8_t* tag, size_t size, bool lyricsAfterAudio) {
    Id3v2Fields own = ReadView(tag, size, lyricsAfterAudio, FrameReader::own);
    if (CrossCheckOn()) {
        Id3v2Fields ref = ReadView(tag, size, lyricsAfterAudio, FrameReader::tagLib);
        if (!SameFields(own, ref))
            CrossCheckFailed(tag, size, own, ref);
    }
    return own;
}

Id3v2Fields ParseId3v2FieldsWithTagLib(const uint8_t* tag, size_t size, bool lyricsAfterAudio) {
    return ReadView(tag, size, lyricsAfterAudio, FrameReader::tagLib);
}

Id3v2Fields ReadId3v2Fields(const std::string& path, bool withAppendedLyrics) {
    UniqueFd fd = UniqueFd::openRead(path);
    uint64_t fileSize = FileSizeOf(fd.get(), path);
    std::vector<uint8_t> tag = ReadLeadingTag(fd.get(), fileSize, path);
    bool lyricsAfterAudio = false;
    if (withAppendedLyrics)
        lyricsAfterAudio = !ReadAppendedTags(fd.get(), fileSize, path).lyrics.empty();
    return ParseId3v2Fields(tag.data(), tag.size(), lyricsAfterAudio);
}

uint64_t PrependedTagSize(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    const uint64_t fileSize = FileSizeOf(fd.get(), path);
    std::vector<uint8_t> tag = ReadLeadingTag(fd.get(), fileSize, path);
    return std::min(Id3v2TagExtent(tag.data(), tag.size()), fileSize);
}

bool HasId3v2Tag(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    uint8_t head[10];
    size_t n = ReadAt(fd.get(), head, sizeof head, 0, path);
    return Id3v2CompleteSize(head, n) != 0;
}

namespace {
template <class Fn> void WithTagEntries(const std::string& path, Fn&& fn) {
    UniqueFd fd = UniqueFd::openRead(path);
    std::vector<uint8_t> tag = ReadLeadingTag(fd.get(), FileSizeOf(fd.get(), path), path);
    Id3v2Image img = WalkId3v2Tag(tag.data(), tag.size());
    std::vector<Entry> entries = MakeEntries(img, nullptr);
    fn(entries);
}
} // namespace

std::string GetLyrics(const std::string& path) {
    std::string text;
    WithTagEntries(path, [&](const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            if (auto* l = dynamic_cast<const v2::UnsynchronizedLyricsFrame*>(e.frame.get())) {
                text = Utf8(l->text());
                return;
            }
        }
    });
    return text;
}

Id3v2Picture GetPictureOfType(const std::string& path, int pictureType) {
    Id3v2Picture pic;
    WithTagEntries(path, [&](const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            auto* p = dynamic_cast<const v2::AttachedPictureFrame*>(e.frame.get());
            if (!p || e.key != "APIC")
                continue;
            const int type = static_cast<int>(p->type());
            pic.typesInTag.push_back(type);
            if (pic.found || type != pictureType)
                continue;
            pic.found = true;
            tl::ByteVector data = p->picture();
            pic.data.assign(data.begin(), data.end());
            pic.mimeType = Utf8(p->mimeType());
            pic.description = Utf8(p->description());
        }
    });
    return pic;
}

// ---- Changing -------------------------------------------------------------------------------

FileError NoAudioAfterId3v2Tag(const std::string& path, const std::string& outcome) {
    return FileError::refused("No audio frame found after the ID3v2 tag; " + outcome, path);
}

Id3v2Changes& Id3v2Changes::setField(Id3v2Field field, const std::string& text,
                                     CommentRemoval removal) {
    Change c;
    c.kind = Kind::setField;
    c.field = field;
    c.text = text;
    c.removal = removal;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::addField(Id3v2Field field, const std::string& text) {
    if (text.empty())
        return *this;
    Change c;
    c.kind = Kind::addField;
    c.field = field;
    c.text = text;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::removeField(Id3v2Field field, CommentRemoval removal) {
    Change c;
    c.kind = Kind::removeField;
    c.field = field;
    c.removal = removal;
    changes_.push_back(std::move(c));
    return *this;
}

Id3v2Changes& Id3v2Changes::fixField(Id3v2Field field, Id3v2TextFix fix) {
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

Id3v2Changes& Id3v2Changes::removePictureType(int pictureType) {
    Change c;
    c.kind = Kind::removePictureType;
    c.pictureType = pictureType;
    changes_.push_back(std::move(c));
    return *this;
}

namespace {

// The leading tag of a file, read and walked for a change. `img` points into `bytes`.
struct LeadingTag {
    UniqueFd fd;
    uint64_t fileSize = 0;
    std::vector<uint8_t> bytes;
    Id3v2Image img;

    explicit LeadingTag(const std::string& path) : fd(UniqueFd::openRead(path)) {
        fileSize = FileSizeOf(fd.get(), path);
        bytes = ReadLeadingTag(fd.get(), fileSize, path);
        img = WalkId3v2Tag(bytes.data(), bytes.size());
        if (img.unreadable)
            RefuseWrite(path, "the ID3v2." + std::to_string(img.version) +
                                  " tag is compressed and cannot be read");
    }
};

// True when MPEG audio starts at or after `from`: a valid frame header that the next one, a
// frame length later, confirms (bytes of the file read in blocks, up to its end).
bool AudioFrameFrom(int fd, uint64_t from, uint64_t fileSize, const std::string& path) {
    constexpr size_t kBlock = 64 * 1024;
    constexpr size_t kOverlap = kMaxMpegFrameLength + 4; // the next header of the block's last
    std::vector<uint8_t> block;
    for (uint64_t at = from; at < fileSize; at += kBlock) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(kBlock + kOverlap, fileSize - at));
        block.resize(want);
        block.resize(ReadAt(fd, block.data(), want, static_cast<long long>(at), path));
        const size_t starts = std::min(block.size(), kBlock);
        for (size_t i = 0; i < starts; ++i) {
            const void* ff = std::memchr(block.data() + i, 0xFF, starts - i);
            if (!ff)
                break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - block.data());
            if (MpegFramesRunPast(block.data() + i, block.size() - i, 1))
                return true;
        }
        if (block.size() < want)
            break; // the file got shorter
    }
    return false;
}

// Refuses a write that would make the audio part of the new tag: when the old tag declares
// more bytes than the file holds (the new tag would take the whole file), or when its frames
// and padding run over the audio (bytes after its frames that are no frames, and no audio
// frame after the tag). Junk between a tag and its audio is kept as it is: the audio follows.
void RefuseTagOverAudio(const std::string& path, const LeadingTag& old) {
    if (old.img.version == 0)
        return;
    if (old.img.completeSize > old.fileSize ||
        (old.img.junk && !AudioFrameFrom(old.fd.get(), old.img.completeSize, old.fileSize, path)))
        throw NoAudioAfterId3v2Tag(path, "tag left unchanged");
}

// Writes `frames` as the file's leading tag of `version`: in place when they fit the old
// tag's space, else the whole file through a temporary file (with new padding).
void WriteLeadingTag(const std::string& path, const LeadingTag& old, int version,
                     const std::vector<uint8_t>& frames) {
    RefuseTagOverAudio(path, old);
    const bool hadTag = old.img.version != 0;
    // The old tag's space: what the new tag may fill in place (never beyond the file).
    const uint64_t oldSpace = hadTag ? std::min<uint64_t>(old.img.completeSize, old.fileSize) : 0;
    const bool inPlace = hadTag && 10 + frames.size() <= oldSpace;
    const size_t bodySize =
        inPlace ? static_cast<size_t>(oldSpace - 10) : frames.size() + kNewPadding;
    if (bodySize > kMaxTagBody)
        RefuseWrite(path, "the new tag would be larger than an ID3v2 tag can be (256 MB)");

    std::vector<uint8_t> tag = TagHeader(version, bodySize);
    tag.insert(tag.end(), frames.begin(), frames.end());
    tag.resize(10 + bodySize, 0);

    if (inPlace) {
        UniqueFd rw = UniqueFd::openReadWrite(path);
        WriteAllAt(rw.get(), tag.data(), tag.size(), 0, path);
        SyncFile(rw.get(), path);
        return;
    }
    AtomicReplace(path, [&](int out) {
        WriteAllAt(out, tag.data(), tag.size(), 0, path);
        CopyRange(old.fd.get(), oldSpace, out, tag.size(), path);
    });
}

} // namespace

bool ApplyId3v2Changes(const std::string& path, const Id3v2Changes& changes) {
    if (changes.empty() || !HasMp3Extension(path))
        return false;
    const LeadingTag old(path);
    const bool hadTag = old.img.version != 0;
    const int target = hadTag ? (old.img.version == 2 ? 3 : old.img.version) : NewId3v2Version();
    TagEdit edit(old.img, target);
    for (const auto& c : changes.changes())
        edit.apply(c);
    if (!edit.refusal().empty())
        RefuseWrite(path, edit.refusal());
    if (!edit.changed())
        return false;
    if (!hadTag && edit.empty())
        return false; // nothing to write into a file without a tag
    WriteLeadingTag(path, old, target, edit.renderFrames(path));
    return true;
}

Id3v2Conversion ConvertId3v2Version(const std::string& path, int version) {
    Id3v2Conversion result;
    if ((version != 3 && version != 4) || !HasMp3Extension(path))
        return result;
    const LeadingTag old(path);
    result.from = old.img.version;
    if (old.img.version == 0 || old.img.version == version)
        return result;
    TagEdit edit(old.img, version);
    edit.convertVersion(result.kept);
    WriteLeadingTag(path, old, version, edit.renderFrames(path));
    result.written = true;
    return result;
}

bool SetId3v2TextField(const std::string& path, Id3v2Field field, const std::string& text,
                       CommentRemoval removal) {
    return ApplyId3v2Changes(path, Id3v2Changes().setField(field, text, removal));
}

bool AddLyrics(const std::string& path, const std::string& text) {
    return ApplyId3v2Changes(path, Id3v2Changes().setLyrics(text));
}

bool RemoveLyrics(const std::string& path) {
    return ApplyId3v2Changes(path, Id3v2Changes().removeLyrics());
}

bool AddPicture(const std::string& path, const std::vector<uint8_t>& data,
                const std::string& mimeType, int pictureType, const std::string& description) {
    return ApplyId3v2Changes(path,
                             Id3v2Changes().addPicture(data, mimeType, pictureType, description));
}

bool RemovePictures(const std::string& path) {
    return ApplyId3v2Changes(path, Id3v2Changes().removePictures());
}

bool RemovePictureType(const std::string& path, int pictureType) {
    return ApplyId3v2Changes(path, Id3v2Changes().removePictureType(pictureType));
}

bool RemoveComments(const std::string& path, CommentRemoval removal) {
    return ApplyId3v2Changes(path, Id3v2Changes().removeField(Id3v2Field::comment, removal));
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The registered type of an image file extension (lower case, no dot); "" when unknown.
std::string MimeOfExtension(const std::string& ext) {
    static const char* const map[][2] = {
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"},
        {"png", "image/png"},   {"gif", "image/gif"},   {"bmp", "image/bmp"},
        {"webp", "image/webp"}, {"tif", "image/tiff"},  {"tiff", "image/tiff"},
    };
    for (const auto& m : map)
        if (ext == m[0])
            return m[1];
    return std::string();
}

} // namespace

std::string SniffImageType(const std::vector<uint8_t>& d) {
    auto starts = [&](std::initializer_list<uint8_t> sig, size_t at = 0) {
        return d.size() >= at + sig.size() && std::equal(sig.begin(), sig.end(), d.begin() + at);
    };
    if (starts({0xFF, 0xD8, 0xFF}))
        return "image/jpeg";
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return "image/png";
    if (starts({'G', 'I', 'F', '8'}))
        return "image/gif";
    if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8))
        return "image/webp";
    if (starts({'B', 'M'}))
        return "image/bmp";
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}))
        return "image/tiff";
    return std::string();
}

std::string PictureMimeType(const std::string& pictureExt, const std::vector<uint8_t>& data) {
    const std::string lower = Lower(pictureExt);
    const size_t slash = lower.rfind('/');
    if (slash != std::string::npos) {
        // A type read from a tag is kept as stored; only the common "image/jpg" is mended.
        if (lower.substr(slash + 1) == "jpg")
            return "image/jpeg";
        return pictureExt;
    }
    // The end of a file name: its extension, if it has one in those characters.
    const size_t dot = lower.rfind('.');
    std::string ext = dot == std::string::npos ? lower : lower.substr(dot + 1);
    std::string mime = MimeOfExtension(ext);
    if (mime.empty())
        mime = SniffImageType(data);
    if (!mime.empty())
        return mime;
    // Neither the name nor the bytes say: "image/" and the last three characters of the name.
    return "image/" + (lower.size() > 3 ? lower.substr(lower.size() - 3) : lower);
}

} // namespace tavrin
