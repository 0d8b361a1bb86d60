// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_entries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/stat.h>

#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>

#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_plain_text.h"

namespace tavrin::id3v2_internal {

std::string Utf8(const tl::String& s) {
    return s.to8Bit(true);
}

tl::String FromUtf8(const std::string& s) {
    if (!IsValidUtf8(s))
        throw FileError::refused("a text to write is not valid UTF-8", std::string());
    return tl::String(s, tl::String::UTF8);
}

namespace {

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

} // namespace

std::string TextOf(const v2::Frame& f) {
    return Utf8(f.toString());
}

const v2::UserUrlLinkFrame* PlainUrl(const Entry& e) {
    auto* u = dynamic_cast<const v2::UserUrlLinkFrame*>(e.frame.get());
    return e.key == "WXXX" && u && u->description().isEmpty() ? u : nullptr;
}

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

const Entry* FieldSource(const std::vector<Entry>& entries, TagField field) {
    auto first = [&](const char* key) -> const Entry* {
        for (const Entry& e : entries)
            if (!e.removed && IsRead(e) && e.key == key)
                return &e;
        return nullptr;
    };
    switch (field) {
    case TagField::title:
        return first("TIT2");
    case TagField::artist:
        for (const char* k : {"TPE1", "TPE2", "TPE3", "TCOM"})
            if (const Entry* e = first(k))
                return e;
        return nullptr;
    case TagField::album:
        return first("TALB");
    case TagField::year: {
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
    case TagField::comment: {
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
    case TagField::track:
        return first("TRCK");
    case TagField::genre:
        return first("TCON");
    case TagField::url:
        for (const Entry& e : entries)
            if (!e.removed && PlainUrl(e))
                return &e;
        return nullptr;
    default: // an added text field: its frame
        return first(FieldInfo(field).frame);
    }
}

std::vector<Entry> MakeEntries(const Id3v2Image& img, bool (*wanted)(const std::string& key),
                               FrameReader reader) {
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

uint64_t FileSizeOf(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    return static_cast<uint64_t>(st.st_size);
}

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

void RefuseWrite(const std::string& path, const std::string& why) {
    throw FileError::refused("Tag left unchanged: " + why, path, ENOTSUP);
}

} // namespace tavrin::id3v2_internal
