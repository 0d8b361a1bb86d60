// SPDX-License-Identifier: GPL-3.0-or-later
// The read view of the leading ID3v2 tag: the fields the lists show, the lyrics and pictures
// the pages show, and the tag's extent.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <attachedpictureframe.h>
#include <unsynchronizedlyricsframe.h>

#include "platform/file_ops.h"
#include "tags/appended_tags.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_entries.h"
#include "tags/replay_gain_tags.h"

namespace tavrin {

using namespace id3v2_internal;

namespace {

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

// The text of a field as the lists show it.
std::string FieldText(const std::vector<Entry>& entries, TagField field) {
    const Entry* e = FieldSource(entries, field);
    return e ? EntryText(*e) : std::string();
}

// The read view over parsed entries.
Id3v2Fields FieldsOf(const std::vector<Entry>& entries, bool hasTag, bool lyricsAfterAudio) {
    Id3v2Fields out;
    out.noTag = hasTag ? 0 : 1;
    for (const TagFieldInfo& row : TagFieldTable())
        SetFieldText(out, row.field, FieldText(entries, row.field));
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

Id3v2Fields ReadView(const uint8_t* tag, size_t size, bool lyricsAfterAudio, FrameReader reader) {
    Id3v2Image img = WalkId3v2Tag(tag, size);
    if (img.version == 0)
        return FieldsOf({}, false, lyricsAfterAudio);
    std::vector<Entry> entries = MakeEntries(img, ReadViewKey, reader);
    Id3v2Fields out = FieldsOf(entries, true, lyricsAfterAudio);
    out.version = img.version;
    ReadId3v2ReplayGain(img, out.gains);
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

uint64_t Id3v2TagSize(const uint8_t* head, size_t size) {
    return Id3v2TagExtent(head, size);
}

uint64_t Id3v2TagSizeNeeds(const uint8_t* head, size_t size) {
    const uint64_t declared = Id3v2CompleteSize(head, size);
    return declared == 0 ? 0 : declared + kId3v2AudioCheckBytes;
}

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

} // namespace tavrin
