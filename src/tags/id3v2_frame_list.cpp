// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_frame_list.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <generalencapsulatedobjectframe.h>
#include <id3v2frame.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <popularimeterframe.h>
#include <privateframe.h>
#include <textidentificationframe.h>
#include <uniquefileidentifierframe.h>
#include <unknownframe.h>
#include <unsynchronizedlyricsframe.h>
#include <urllinkframe.h>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_frame_walk.h"
#include "tags/id3v2_plain_text.h"

namespace tavrin {

namespace {

namespace tl = TagLib;
namespace v2 = TagLib::ID3v2;

// Passing true asks TagLib for UTF-8; with false, characters outside Latin-1 would be lost.
std::string Utf8(const tl::String& s) {
    return s.to8Bit(true);
}

// The numbers are the encoding byte of an ID3v2 text frame, and TagLib's String::Type uses the
// same values for 0 to 3, so callers pass either a cast enum or the raw first data byte.
const char* EncodingName(int encoding) {
    switch (encoding) {
    case 0:
        return "ISO-8859-1";
    case 1:
        return "UTF-16";
    case 2:
        return "UTF-16BE";
    case 3:
        return "UTF-8";
    default:
        return "";
    }
}

const char* PictureTypeName(int type) {
    static const char* const names[] = {
        "Other",
        "File Icon",
        "Other File Icon",
        "Front Cover",
        "Back Cover",
        "Leaflet Page",
        "Media",
        "Lead Artist",
        "Artist",
        "Conductor",
        "Band",
        "Composer",
        "Lyricist",
        "Recording Location",
        "During Recording",
        "During Performance",
        "Screen Capture",
        "Coloured Fish",
        "Illustration",
        "Band Logo",
        "Publisher Logo",
    };
    return type >= 0 && type < int(std::size(names)) ? names[type] : "Unknown Type";
}

// Cuts a UTF-8 text to `max` characters (never inside a character), "..." marking the cut.
std::string Trimmed(const std::string& text, size_t max = kFrameValueMaxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so a cut falls on
        // the first byte of a character.
        if ((static_cast<uint8_t>(text[i]) & 0xC0) == 0x80)
            continue;
        // With max 200, the test succeeds at the start of character 201, so a text of exactly 200
        // characters is returned whole. The dots come on top of the limit.
        if (chars++ == max)
            return text.substr(0, i) + "...";
    }
    return text;
}

std::string Hex(const uint8_t* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // At most 32 bytes are shown, which with the " ..." mark makes 99 characters, below the limit
    // of Trimmed.
    const size_t shown = std::min(size, kFrameHexMaxBytes);
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0)
            out += ' ';
        // High half first: 0x4F becomes "4f". The bytes must be unsigned, or a value above 0x7F
        // could give a negative index.
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    if (shown < size)
        out += " ...";
    return out;
}

std::string Hex(const tl::ByteVector& v) {
    return Hex(reinterpret_cast<const uint8_t*>(v.data()), v.size());
}

std::string Bytes(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// Unprintable bytes of an id shown as '?'.
std::string ShownId(const std::string& id) {
    std::string shown;
    // A space is replaced too, and each byte yields one character, so the stored id "TT2\0"
    // appears as "TT2?".
    for (char c : id)
        shown += (c >= 0x21 && c <= 0x7E) ? c : '?';
    return shown;
}

// Starts at index `from`; when the list has no such entry the result is empty.
std::string Joined(const tl::StringList& values, size_t from = 0) {
    std::string out;
    for (size_t i = from; i < values.size(); ++i) {
        if (i > from)
            out += " / ";
        out += Utf8(values[static_cast<unsigned>(i)]);
    }
    return out;
}

std::string FlagsText(const Id3v2Image& img, const Id3v2RawFrame& f) {
    // The flag bits of ID3v2.3 and ID3v2.4 (0: none in that version).
    static const struct {
        uint16_t v3, v4;
        const char* name;
    } bits[] = {
        {0x8000, 0x4000, "discard on tag change"},
        {0x4000, 0x2000, "discard on file change"},
        {0x2000, 0x1000, "read only"},
        {0x0020, 0x0040, "grouped"},
        {0, 0x0002, "unsynchronised"},
        {0, 0x0001, "data length"},
    };
    std::vector<const char*> flags;
    for (const auto& b : bits) {
        // The same bit means different things in the two versions: 0x0040 is "grouped" in v2.4 but
        // marks encryption in v2.3. Version 2 frames have no flags, so bit stays 0.
        const uint16_t bit = img.version == 3 ? b.v3 : img.version == 4 ? b.v4 : 0;
        // A v2.4 tag can be unsynchronised as a whole, so that row is also reported when only the
        // tag header carries the flag.
        if ((bit && (f.flags & bit)) || (b.v4 == 0x0002 && img.tagUnsync()))
            flags.push_back(b.name);
    }
    // Compression and encryption come from what the walk recorded, which already picked the right
    // bits for the version.
    if (f.compressed)
        flags.push_back(f.bomb ? "compressed (beyond 16 MB)" : "compressed");
    if (f.encrypted)
        flags.push_back("encrypted");
    std::string out;
    for (const char* flag : flags) {
        if (!out.empty())
            out += ", ";
        out += flag;
    }
    return out;
}

// The big-endian counter of a PCNT frame (at least four bytes; more than eight shown in hex).
std::string CounterText(const uint8_t* data, size_t size) {
    if (size < 4 || size > 8)
        return Hex(data, size);
    // Each step shifts the earlier bytes up by eight bits: 00 00 01 2C gives 300. Eight bytes just
    // fill the 64-bit result.
    uint64_t n = 0;
    for (size_t i = 0; i < size; ++i)
        n = (n << 8) | data[i];
    return std::to_string(n);
}

// Fills description, language, encoding and value from a frame TagLib decoded.
void Describe(const v2::Frame& frame, const std::string& key, Id3v2FrameInfo& info) {
    auto encoding = [&](tl::String::Type type) { info.encoding = EncodingName(int(type)); };
    if (auto* t = dynamic_cast<const v2::UserTextIdentificationFrame*>(&frame)) {
        encoding(t->textEncoding());
        info.description = Utf8(t->description());
        info.value = Joined(t->fieldList(), 1);
    } else if (auto* t = dynamic_cast<const v2::TextIdentificationFrame*>(&frame)) {
        encoding(t->textEncoding());
        info.value = Joined(t->fieldList());
    } else if (auto* c = dynamic_cast<const v2::CommentsFrame*>(&frame)) {
        encoding(c->textEncoding());
        info.language = std::string(c->language().data(), c->language().size());
        info.description = Utf8(c->description());
        info.value = Utf8(c->text());
    } else if (auto* l = dynamic_cast<const v2::UnsynchronizedLyricsFrame*>(&frame)) {
        encoding(l->textEncoding());
        info.language = std::string(l->language().data(), l->language().size());
        info.description = Utf8(l->description());
        info.value = Utf8(l->text());
    } else if (auto* p = dynamic_cast<const v2::AttachedPictureFrame*>(&frame)) {
        encoding(p->textEncoding());
        info.description = Utf8(p->description());
        const int type = int(p->type());
        info.value = std::string(PictureTypeName(type)) + " (" + std::to_string(type) + "), " +
                     Utf8(p->mimeType()) + ", " + Bytes(p->picture().size());
    } else if (auto* u = dynamic_cast<const v2::UserUrlLinkFrame*>(&frame)) {
        encoding(u->textEncoding());
        info.description = Utf8(u->description());
        info.value = Utf8(u->url());
    } else if (auto* u = dynamic_cast<const v2::UrlLinkFrame*>(&frame)) {
        info.value = Utf8(u->url());
    } else if (auto* pr = dynamic_cast<const v2::PrivateFrame*>(&frame)) {
        info.description = Utf8(pr->owner());
        info.value = Hex(pr->data());
    } else if (auto* id = dynamic_cast<const v2::UniqueFileIdentifierFrame*>(&frame)) {
        info.description = Utf8(id->owner());
        info.value = Hex(id->identifier());
    } else if (auto* pop = dynamic_cast<const v2::PopularimeterFrame*>(&frame)) {
        info.description = Utf8(pop->email());
        info.value = "rating " + std::to_string(pop->rating()) + ", counter " +
                     std::to_string(pop->counter());
    } else if (auto* g = dynamic_cast<const v2::GeneralEncapsulatedObjectFrame*>(&frame)) {
        encoding(g->textEncoding());
        info.description = Utf8(g->description());
        info.value =
            Utf8(g->mimeType()) + ", \"" + Utf8(g->fileName()) + "\", " + Bytes(g->object().size());
    } else if (auto* unknown = dynamic_cast<const v2::UnknownFrame*>(&frame)) {
        const tl::ByteVector d = unknown->data();
        const auto* bytes = reinterpret_cast<const uint8_t*>(d.data());
        std::string text;
        if (key == "PCNT")
            info.value = CounterText(bytes, d.size());
        else if (key.size() == 4 && key[0] == 'T' && !d.isEmpty() &&
                 ReadPlainTextFrame(bytes, d.size(), &text)) {
            // A text frame TagLib keeps as bytes (ID3v2.3 TDAT, TIME, TRDA, TSIZ).
            info.encoding = EncodingName(bytes[0]);
            info.value = text;
        } else
            info.value = Hex(d);
    } else {
        info.value = Utf8(frame.toString());
    }
}

// A plain text frame (no flags, not TXXX) read as stored, so that "(17)" stays "(17)".
bool DescribePlainText(const Id3v2Image& img, const Id3v2RawFrame& f, Id3v2FrameInfo& info) {
    if (!f.parseable() || (f.flags & 0x00FF) || img.tagUnsync() || f.id.empty() || f.id[0] != 'T' ||
        f.id.rfind("TXX", 0) == 0 || f.dataSize == 0)
        return false;
    const uint8_t* data = img.frameBytes(f) + f.headerSize;
    std::string text;
    if (!ReadPlainTextFrame(data, f.dataSize, &text))
        return false;
    info.encoding = EncodingName(data[0]);
    info.value = text;
    return true;
}

} // namespace

Id3v2FrameListing ListId3v2Frames(const uint8_t* tag, size_t size) {
    Id3v2FrameListing listing;
    Id3v2Image img = WalkId3v2Tag(tag, size);
    listing.version = img.version;
    if (img.version == 0)
        return listing;
    listing.tagSize = img.completeSize;
    if (img.unreadable) {
        listing.note = "the tag's frames cannot be read (compressed ID3v2.2 tag or a broken "
                       "extended header)";
        return listing;
    }
    std::vector<uint8_t> headerBytes = img.normalisedHeader();
    const v2::Header header(tl::ByteVector(reinterpret_cast<const char*>(headerBytes.data()), 10));
    for (const Id3v2RawFrame& f : img.frames) {
        Id3v2FrameInfo info;
        info.id = ShownId(f.id);
        info.size = f.dataSize;
        info.flags = FlagsText(img, f);
        if (f.id.empty()) {
            info.id = "(junk)";
            info.value = Hex(img.frameBytes(f), f.totalSize());
            info.size = f.totalSize();
            listing.frames.push_back(std::move(info));
            continue;
        }
        std::unique_ptr<v2::Frame> frame;
        if (f.parseable()) {
            tl::ByteVector data(reinterpret_cast<const char*>(img.frameBytes(f)),
                                static_cast<unsigned int>(f.totalSize()));
            frame.reset(v2::FrameFactory::instance()->createFrame(data, &header));
        }
        if (frame) {
            const tl::ByteVector id = frame->frameID();
            Describe(*frame, std::string(id.data(), id.size()), info);
            // Texts read as stored where Tavrin's decoder can (TagLib rewrites a v2.3 genre).
            if (dynamic_cast<const v2::TextIdentificationFrame*>(frame.get()) &&
                !dynamic_cast<const v2::UserTextIdentificationFrame*>(frame.get()) &&
                static_cast<const v2::TextIdentificationFrame*>(frame.get())->fieldList().size() <=
                    1)
                DescribePlainText(img, f, info);
        } else if (f.encrypted) {
            info.value = "(encrypted: " + Bytes(f.dataSize) + ")";
        } else if (f.bomb) {
            info.value = "(compressed: inflates beyond 16 MB)";
        } else {
            info.value = Hex(img.frameBytes(f) + f.headerSize, f.dataSize);
        }
        info.description = Trimmed(info.description);
        info.value = Trimmed(info.value);
        listing.frames.push_back(std::move(info));
    }
    return listing;
}

Id3v2FrameListing ListId3v2Frames(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    uint8_t head[10];
    const size_t n = ReadAt(fd.get(), head, sizeof head, 0, path);
    const uint64_t needs = Id3v2TagSizeNeeds(head, n);
    if (needs == 0)
        return {};
    // The cap is applied in 64 bits, before the narrowing to size_t, and bounds the allocation to
    // 1 GiB.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(needs, 1ull << 30)));
    // Reads again from offset 0 because the walk expects the header in front. Shrinking to the
    // count actually read keeps a truncated file from being listed with zero bytes that are not in
    // it.
    bytes.resize(ReadAt(fd.get(), bytes.data(), bytes.size(), 0, path));
    return ListId3v2Frames(bytes.data(), bytes.size());
}

std::string Id3v2VersionText(const Id3v2FrameListing& listing) {
    // Looks at the version alone, so a tag whose frames could not be read still gets its version
    // text.
    if (listing.version == 0)
        return "No ID3v2 tag";
    return "ID3v2." + std::to_string(listing.version);
}

} // namespace tavrin
