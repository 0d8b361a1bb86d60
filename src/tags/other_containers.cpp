// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of FLAC, Ogg Vorbis, Opus, MP4, WAV and AIFF files. FLAC, Ogg and MP4 are parsed by
// TagLib over a read-only stream that serves the bytes the load already holds and reads the
// rest through the load's reader (TagLib never gets a way to write the file); WAV and AIFF are
// walked chunk by chunk here, their ID3v2 chunk read by the same parser as an MP3's tag. These
// containers are not written yet: every change is refused before anything is read for it.
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/flacproperties.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4properties.h>
#include <taglib/mp4tag.h>
#include <taglib/opusfile.h>
#include <taglib/opusproperties.h>
#include <taglib/tiostream.h>
#include <taglib/vorbisfile.h>
#include <taglib/vorbisproperties.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "tags/container.h"
#include "tags/container_fields.h"
#include "tags/id3v2_access.h"
#include "tags/image_type.h"
#include "tags/tag_fields.h"

namespace tavrin {

namespace {

using Reader = std::function<size_t(void* data, size_t size, long long offset)>;

// A read-only TagLib stream over the load's bytes: the head and tail already in memory, the rest
// through the reader. Writing is impossible: every writing call does nothing.
class LoadStream : public TagLib::IOStream {
  public:
    explicit LoadStream(const ContainerBytes& in) : in_(in) {}

    TagLib::FileName name() const override { return in_.path.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override {
        if (pos_ >= in_.fileSize || length == 0)
            return TagLib::ByteVector();
        const long long n =
            std::min<long long>(static_cast<long long>(length), in_.fileSize - pos_);
        TagLib::ByteVector out(static_cast<unsigned int>(n));
        const long long tailStart = in_.fileSize - static_cast<long long>(in_.tailSize);
        if (pos_ + n <= static_cast<long long>(in_.headSize)) {
            std::memcpy(out.data(), in_.head + pos_, size_t(n));
        } else if (in_.tail && pos_ >= tailStart) {
            std::memcpy(out.data(), in_.tail + (pos_ - tailStart), size_t(n));
        } else {
            const size_t got = in_.readAt(out.data(), size_t(n), pos_);
            out.resize(static_cast<unsigned int>(got));
        }
        pos_ += out.size();
        return out;
    }
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p) override {
        long long base = p == Beginning ? 0 : p == Current ? pos_ : in_.fileSize;
        pos_ = std::max<long long>(0, base + offset);
    }
    long tell() const override { return static_cast<long>(pos_); }
    long length() override { return static_cast<long>(in_.fileSize); }
    void truncate(long) override {}

  private:
    const ContainerBytes& in_;
    long long pos_ = 0;
};

std::string utf8(const TagLib::String& s) {
    return s.to8Bit(true);
}

std::string joined(const TagLib::StringList& values) {
    std::string out;
    for (const TagLib::String& v : values) {
        if (!out.empty())
            out += ' '; // as the values of an ID3v2 text frame show
        out += utf8(v);
    }
    return out;
}

// "3" and a total "12" make "3/12", as an ID3v2 TRCK shows them; a number that holds its total
// already keeps it.
std::string withTotal(std::string number, const std::string& total) {
    if (!number.empty() && !total.empty() && number.find('/') == std::string::npos)
        number += "/" + total;
    return number;
}

void noteImage(Id3v2Fields& v2, const TagLib::ByteVector& data, bool front, bool& sized) {
    v2.noPicture = 0;
    if (sized && !front)
        return;
    if (auto size =
            ImageSizeFromHeader(reinterpret_cast<const uint8_t*>(data.data()), data.size())) {
        v2.pictureWidth = static_cast<uint16_t>(std::min(size->width, 65535));
        v2.pictureHeight = static_cast<uint16_t>(std::min(size->height, 65535));
    } else if (front) {
        v2.pictureWidth = v2.pictureHeight = 0;
    }
    sized = sized || front || v2.pictureWidth != 0;
}

void readVorbisComment(TagLib::Ogg::XiphComment* xc, Id3v2Fields& v2) {
    if (!xc)
        return;
    const TagLib::Ogg::FieldListMap& fields = xc->fieldListMap();
    v2.noTag = 0;
    auto value = [&](const char* key) -> std::string {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : joined(it->second);
    };
    for (const FieldKeys& row : VorbisFieldKeys()) {
        std::string text;
        for (const char* key : row.keys)
            if (key && text.empty())
                text = value(key);
        if (row.totalKeys[0]) {
            std::string total;
            for (const char* key : row.totalKeys)
                if (key && total.empty())
                    total = value(key);
            text = withTotal(text, total);
        }
        SetFieldText(v2, row.field, text);
    }
    if (!value("LYRICS").empty() || !value("UNSYNCEDLYRICS").empty())
        v2.noLyrics = 0;
    bool sized = false;
    for (TagLib::FLAC::Picture* p : xc->pictureList())
        noteImage(v2, p->data(), p->type() == TagLib::FLAC::Picture::FrontCover, sized);
}

void readMp4Items(TagLib::MP4::Tag* tag, Id3v2Fields& v2) {
    if (!tag)
        return;
    const TagLib::MP4::ItemMap& items = tag->itemMap();
    v2.noTag = items.isEmpty() ? 1 : 0;
    for (const FieldKeys& row : Mp4FieldKeys()) {
        std::string text;
        for (const char* key : row.keys) {
            if (!key || !text.empty())
                continue;
            auto it = items.find(key);
            if (it == items.end())
                continue;
            const TagLib::MP4::Item& item = it->second;
            switch (row.shape) {
            case FieldShape::pair: {
                const TagLib::MP4::Item::IntPair pair = item.toIntPair();
                if (pair.first > 0)
                    text = withTotal(std::to_string(pair.first),
                                     pair.second > 0 ? std::to_string(pair.second) : "");
                break;
            }
            case FieldShape::number:
                if (item.toInt() > 0)
                    text = std::to_string(item.toInt());
                break;
            case FieldShape::text:
                text = joined(item.toStringList());
                break;
            }
        }
        SetFieldText(v2, row.field, text);
    }
    if (auto it = items.find("\251lyr"); it != items.end() && !it->second.toStringList().isEmpty())
        v2.noLyrics = 0;
    if (auto it = items.find("covr"); it != items.end()) {
        bool sized = false;
        for (const TagLib::MP4::CoverArt& art : it->second.toCoverArtList())
            noteImage(v2, art.data(), !sized, sized);
    }
}

uint32_t kbps(int value) {
    return value > 0 ? uint32_t(value) : 0;
}

template <typename Props> void commonAudio(const Props* p, MpegFields& audio) {
    if (!p)
        return;
    audio.sampleRate = uint32_t(std::max(0, p->sampleRate()));
    audio.channels = uint8_t(std::clamp(p->channels(), 0, 255));
    audio.bitrate = kbps(p->bitrate());
    audio.lengthMs = uint64_t(std::max(0, p->lengthInMilliseconds()));
}

uint64_t framesToMs(unsigned long long frames, uint32_t rate) {
    return rate == 0 ? 0 : frames * 1000ULL / rate;
}

void markUnreadable(ContainerRecord& out, ContainerKind kind, const std::string& why) {
    out.state.fileError = causeInvalidFile;
    out.state.reason = std::string(ContainerName(kind)) + " file that cannot be read: " + why;
}

// ---- MP4: is there a video track? -------------------------------------------------------------

uint64_t be(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

struct MoovFacts {
    bool video = false;
    int aacObjectType = 0; // of the first "esds" decoder config; 0 when none
};

// The audio object type in the esds box body at `p` (`n` bytes after its version and flags):
// ES_Descriptor (3) > DecoderConfigDescriptor (4) > DecoderSpecificInfo (5), whose first five
// bits are the type. 0 when the descriptors do not say.
int esdsObjectType(const uint8_t* p, size_t n) {
    size_t i = 0;
    auto descriptor = [&](uint8_t& tag, size_t& len) {
        if (i >= n)
            return false;
        tag = p[i++];
        len = 0;
        for (int k = 0; k < 4 && i < n; ++k) {
            const uint8_t b = p[i++];
            len = (len << 7) | (b & 0x7F);
            if (!(b & 0x80))
                break;
        }
        return true;
    };
    uint8_t tag;
    size_t len;
    if (!descriptor(tag, len) || tag != 3 || i + 3 > n)
        return 0;
    const uint8_t flags = p[i + 2];
    i += 3;
    if (flags & 0x80)
        i += 2;
    if ((flags & 0x40) && i < n)
        i += 1 + p[i];
    if (flags & 0x20)
        i += 2;
    if (!descriptor(tag, len) || tag != 4 || i + 13 > n)
        return 0;
    i += 13;
    if (!descriptor(tag, len) || tag != 5 || i >= n)
        return 0;
    return p[i] >> 3;
}

// Finds the top-level `moov` box by the chain of box headers (never reading `mdat`) and looks
// inside it for a track whose handler is "vide" and for the AAC decoder config.
MoovFacts scanMoov(const ContainerBytes& in) {
    MoovFacts facts;
    long long at = 0;
    uint8_t h[16];
    while (at + 8 <= in.fileSize) {
        if (in.readAt(h, 16, at) < 8)
            return facts;
        uint64_t size = be(h, 4), header = 8;
        if (size == 1) {
            size = be(h + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = uint64_t(in.fileSize - at);
        }
        if (size < header)
            return facts;
        if (std::memcmp(h + 4, "moov", 4) == 0) {
            const uint64_t len = std::min<uint64_t>(size - header, 64u << 20);
            std::vector<uint8_t> moov(len);
            moov.resize(in.readAt(moov.data(), moov.size(), at + static_cast<long long>(header)));
            for (size_t i = 4; i + 16 <= moov.size(); ++i) {
                if (std::memcmp(&moov[i], "hdlr", 4) == 0 &&
                    std::memcmp(&moov[i + 12], "vide", 4) == 0)
                    facts.video = true;
                if (facts.aacObjectType == 0 && std::memcmp(&moov[i], "esds", 4) == 0) {
                    const size_t boxSize = size_t(be(&moov[i - 4], 4));
                    const size_t body = i + 8; // after the type, version and flags
                    if (boxSize >= 12 && i - 4 + boxSize <= moov.size())
                        facts.aacObjectType = esdsObjectType(&moov[body], i - 4 + boxSize - body);
                }
            }
            return facts;
        }
        if (size > uint64_t(in.fileSize - at))
            return facts;
        at += static_cast<long long>(size);
    }
    return facts;
}

// ---- WAV / AIFF: the chunk list ------------------------------------------------------------

struct ChunkFacts {
    bool format = false; // fmt / COMM seen
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
    uint64_t frames = 0;    // AIFF: from COMM; WAV: data size / block align
    uint64_t dataBytes = 0; // the sound data
    uint32_t blockAlign = 0;
    std::string compression; // AIFC
    std::string id3;         // the ID3v2 chunk's bytes
    bool cut = false;        // a chunk runs past the end of the file
};

double extended80(const uint8_t* p) {
    const int exponent = int(((p[0] & 0x7F) << 8) | p[1]);
    const uint64_t mantissa = be(p + 2, 8);
    if (exponent == 0 && mantissa == 0)
        return 0;
    return double(mantissa) * std::pow(2.0, exponent - 16383 - 63);
}

ChunkFacts walkChunks(const ContainerBytes& in, bool riff) {
    ChunkFacts f;
    auto u16 = [riff](const uint8_t* p) {
        return riff ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
    };
    auto u32 = [riff](const uint8_t* p) {
        return riff ? uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                    : uint32_t(be(p, 4));
    };
    long long at = 12;
    for (int guard = 0; guard < 100000 && at + 8 <= in.fileSize; ++guard) {
        uint8_t h[8];
        if (in.readAt(h, 8, at) < 8)
            break;
        const uint64_t size = u32(h + 4);
        const long long body = at + 8;
        if (body + static_cast<long long>(size) > in.fileSize)
            f.cut = true;
        const uint64_t have = std::min<uint64_t>(size, uint64_t(in.fileSize - body));
        auto bodyBytes = [&](size_t n) {
            std::vector<uint8_t> b(std::min<uint64_t>(n, have));
            b.resize(in.readAt(b.data(), b.size(), body));
            return b;
        };
        const std::string id(reinterpret_cast<const char*>(h), 4);
        if (riff && id == "fmt ") {
            auto b = bodyBytes(16);
            if (b.size() >= 16) {
                f.format = true;
                f.formatTag = u16(&b[0]);
                f.channels = u16(&b[2]);
                f.sampleRate = u32(&b[4]);
                f.blockAlign = u16(&b[12]);
                f.bits = u16(&b[14]);
            }
        } else if (!riff && id == "COMM") {
            auto b = bodyBytes(26);
            if (b.size() >= 18) {
                f.format = true;
                f.channels = u16(&b[0]);
                f.frames = u32(&b[2]);
                f.bits = u16(&b[6]);
                f.sampleRate = uint32_t(extended80(&b[8]));
                if (b.size() >= 22)
                    f.compression.assign(reinterpret_cast<const char*>(&b[18]), 4);
            }
        } else if (id == (riff ? "data" : "SSND")) {
            f.dataBytes = have;
        } else if (id == "id3 " || id == "ID3 ") {
            auto b = bodyBytes(size_t(std::min<uint64_t>(have, 64u << 20)));
            f.id3.assign(reinterpret_cast<const char*>(b.data()), b.size());
        }
        at = body + static_cast<long long>(size) + static_cast<long long>(size & 1);
    }
    if (riff && f.blockAlign != 0)
        f.frames = f.dataBytes / f.blockAlign;
    return f;
}

// ---- The containers ------------------------------------------------------------------------

class ReadOnlyContainer : public Container {
  public:
    explicit ReadOnlyContainer(ContainerKind kind) : kind_(kind) {}
    ContainerKind kind() const override { return kind_; }
    KeptRegions regions(const std::string& path) const override { refuse(path); }
    bool apply(const std::string& path, const TagChangeSet&) const override { refuse(path); }
    bool restore(const std::string& path, const KeptRegions&) const override { refuse(path); }

  protected:
    [[noreturn]] void refuse(const std::string& path) const {
        throw FileError::refused(NotWrittenYetReason(kind_), path);
    }
    const ContainerKind kind_;
};

class FlacContainer : public ReadOnlyContainer {
  public:
    FlacContainer() : ReadOnlyContainer(ContainerKind::flac) {}
    void read(const ContainerBytes& in, ContainerRecord& out) const override {
        LoadStream stream(in);
        TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                                TagLib::AudioProperties::Average);
        if (!file.isValid())
            return markUnreadable(out, kind_, "its metadata blocks are damaged or cut short");
        out.audio.codec = AudioCodec::flac;
        if (const auto* p = file.audioProperties()) {
            commonAudio(p, out.audio);
            out.audio.bitsPerSample = uint8_t(std::clamp(p->bitsPerSample(), 0, 255));
            if (p->sampleFrames() > 0)
                out.audio.lengthMs = framesToMs(p->sampleFrames(), out.audio.sampleRate);
        }
        out.v2.container = kind_;
        out.v2.noTag = 1;
        readVorbisComment(file.hasXiphComment() ? file.xiphComment() : nullptr, out.v2);
        bool sized = false;
        for (TagLib::FLAC::Picture* p : file.pictureList())
            noteImage(out.v2, p->data(), p->type() == TagLib::FLAC::Picture::FrontCover, sized);
    }
};

class OggContainer : public ReadOnlyContainer {
  public:
    explicit OggContainer(ContainerKind kind) : ReadOnlyContainer(kind) {}
    void read(const ContainerBytes& in, ContainerRecord& out) const override {
        LoadStream stream(in);
        out.v2.container = kind_;
        out.v2.noTag = 1;
        if (kind_ == ContainerKind::opus) {
            TagLib::Ogg::Opus::File file(&stream, true, TagLib::AudioProperties::Average);
            if (!file.isValid())
                return markUnreadable(out, kind_, "its first pages are damaged or cut short");
            out.audio.codec = AudioCodec::opus;
            commonAudio(file.audioProperties(), out.audio);
            readVorbisComment(file.tag(), out.v2);
        } else {
            TagLib::Ogg::Vorbis::File file(&stream, true, TagLib::AudioProperties::Average);
            if (!file.isValid())
                return markUnreadable(out, kind_, "its first pages are damaged or cut short");
            out.audio.codec = AudioCodec::vorbis;
            commonAudio(file.audioProperties(), out.audio);
            readVorbisComment(file.tag(), out.v2);
        }
        if (out.audio.lengthMs == 0 && in.fileSize > 0)
            markUnreadable(out, kind_, "no last page with the stream's length");
        else if (!endsWithWholePage(in))
            markUnreadable(out, kind_, "its last page is cut short");
    }

  private:
    // Whether the file ends where its last page ends (a cut file ends inside a page).
    static bool endsWithWholePage(const ContainerBytes& in) {
        constexpr long long kLook = 66 * 1024; // more than the largest page
        const long long from = std::max<long long>(0, in.fileSize - kLook);
        std::vector<uint8_t> tail(size_t(in.fileSize - from));
        tail.resize(in.readAt(tail.data(), tail.size(), from));
        for (size_t i = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; i-- > 0;) {
            if (std::memcmp(&tail[i], "OggS", 4) != 0 || tail[i + 4] != 0)
                continue;
            const size_t segments = tail[i + 26];
            if (i + 27 + segments > tail.size())
                continue;
            size_t body = 0;
            for (size_t k = 0; k < segments; ++k)
                body += tail[i + 27 + k];
            if (i + 27 + segments + body == tail.size())
                return true;
            // Not the page that ends the file: a cut page, or the bytes "OggS" in a packet.
        }
        return false;
    }
};

class Mp4Container : public ReadOnlyContainer {
  public:
    Mp4Container() : ReadOnlyContainer(ContainerKind::mp4) {}
    void read(const ContainerBytes& in, ContainerRecord& out) const override {
        const MoovFacts moov = scanMoov(in);
        if (moov.video) {
            out.state.fileError = causeInvalidFile;
            out.state.reason = "An MP4 file with a video track: it is not read";
            return;
        }
        LoadStream stream(in);
        TagLib::MP4::File file(&stream, true, TagLib::AudioProperties::Average);
        if (!file.isValid())
            return markUnreadable(out, kind_, "no complete moov box");
        out.v2.container = kind_;
        out.v2.noTag = 1;
        if (const auto* p = file.audioProperties()) {
            commonAudio(p, out.audio);
            out.audio.bitsPerSample = uint8_t(std::clamp(p->bitsPerSample(), 0, 255));
            out.audio.codec = p->codec() == TagLib::MP4::Properties::ALAC  ? AudioCodec::alac
                              : p->codec() == TagLib::MP4::Properties::AAC ? AudioCodec::aac
                                                                           : AudioCodec::other;
            if (out.audio.codec == AudioCodec::aac && moov.aacObjectType == 2)
                out.audio.codec = AudioCodec::aacLc;
        } else {
            out.audio.codec = AudioCodec::other;
        }
        readMp4Items(file.tag(), out.v2);
    }
};

class ChunkContainer : public ReadOnlyContainer {
  public:
    explicit ChunkContainer(ContainerKind kind) : ReadOnlyContainer(kind) {}
    void read(const ContainerBytes& in, ContainerRecord& out) const override {
        const bool riff = kind_ == ContainerKind::wav;
        const ChunkFacts f = walkChunks(in, riff);
        out.v2.container = kind_;
        if (!f.id3.empty()) {
            Id3v2Fields tag = ParseId3v2Fields(reinterpret_cast<const uint8_t*>(f.id3.data()),
                                               f.id3.size(), false);
            const int index = out.v2.index;
            out.v2 = std::move(tag);
            out.v2.index = index;
            out.v2.container = kind_;
        }
        if (!f.format)
            return markUnreadable(out, kind_,
                                  riff ? "no fmt chunk" : "no COMM chunk (the sound's format)");
        const bool pcm = riff ? (f.formatTag == 1 || f.formatTag == 0xFFFE)
                              : (f.compression.empty() || f.compression == "NONE" ||
                                 f.compression == "sowt" || f.compression == "twos");
        out.audio.codec = pcm ? AudioCodec::pcm : AudioCodec::other;
        out.audio.channels = uint8_t(std::min<uint16_t>(f.channels, 255));
        out.audio.sampleRate = f.sampleRate;
        out.audio.bitsPerSample = uint8_t(std::min<uint16_t>(f.bits, 255));
        out.audio.lengthMs = framesToMs(f.frames, f.sampleRate);
        if (out.audio.lengthMs > 0)
            out.audio.bitrate = uint32_t(f.dataBytes * 8 / out.audio.lengthMs);
        if (f.cut)
            markUnreadable(out, kind_, "a chunk runs past the end of the file (cut short?)");
    }
};

} // namespace

const Container* TagsLayerContainer(ContainerKind kind) {
    static const FlacContainer flac;
    static const OggContainer vorbis(ContainerKind::oggVorbis);
    static const OggContainer opus(ContainerKind::opus);
    static const Mp4Container mp4;
    static const ChunkContainer wav(ContainerKind::wav);
    static const ChunkContainer aiff(ContainerKind::aiff);
    switch (kind) {
    case ContainerKind::mp3:
        return nullptr;
    case ContainerKind::flac:
        return &flac;
    case ContainerKind::oggVorbis:
        return &vorbis;
    case ContainerKind::opus:
        return &opus;
    case ContainerKind::mp4:
        return &mp4;
    case ContainerKind::wav:
        return &wav;
    case ContainerKind::aiff:
        return &aiff;
    }
    return nullptr;
}

} // namespace tavrin
