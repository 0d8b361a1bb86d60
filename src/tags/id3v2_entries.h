// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frames of a walked ID3v2 tag as the read view and the tag edit see them: each frame's
// stored bytes and, where it was read, TagLib's frame or where Tavrin's own decoder found its
// text; the frame a field's text comes from; and the file reads both start from. Internal to
// the ID3v2 code in src/tags (tags/id3v2_access.h is its interface).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <id3v2frame.h>
#include <tstring.h>
#include <urllinkframe.h>

#include "tags/id3v2_frame_walk.h"
#include "tags/image_type.h"
#include "tags/tag_fields.h"

namespace tavrin::id3v2_internal {

namespace tl = TagLib;
namespace v2 = TagLib::ID3v2;

std::string Utf8(const tl::String& s);
// TagLib makes an empty string of a text that is not valid UTF-8; such a text never reaches
// a frame (the texts from outside are read by ReadInputText first): the write is refused.
tl::String FromUtf8(const std::string& s);

// TagLib keeps a frame's header protected; its id and version are set through it.
struct FrameHeaderAccess : v2::Frame {
    static v2::Frame::Header* of(const v2::Frame& f) { return (f.*(&FrameHeaderAccess::header))(); }
};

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

std::string TextOf(const v2::Frame& f);
// A URL frame without description: what the URL field shows.
const v2::UserUrlLinkFrame* PlainUrl(const Entry& e);
// The text TagLib gives a frame: decoded here for a plain frame, else TagLib's.
std::string EntryText(const Entry& e);
// A picture frame that holds picture data.
bool IsPictureWithData(const Entry& e);

// The entry a field's text is read from: the first TIT2 / TALB / TRCK / TCON; for the year the
// first TDRC, else the first TYER; for the artist the first present of TPE1, TPE2, TPE3, TCOM;
// for the comment the first COMM, or the one after it when the first is described "ID3v1
// Comment". Null when the field reads "".
const Entry* FieldSource(const std::vector<Entry>& entries, TagField field);

// How the read view reads the frames it shows: Tavrin's own decoder where it can, or every
// one through TagLib (the reference the decoder is held to).
enum class FrameReader { own, tagLib };

// Entries of a walked tag. `wanted` limits the frames read (null: all, through TagLib); with
// it, pictures are looked at without TagLib where their flags allow, and with the own reader
// so are plain texts and comments.
std::vector<Entry> MakeEntries(const Id3v2Image& img, bool (*wanted)(const std::string& key),
                               FrameReader reader = FrameReader::tagLib);

// ---- Files

uint64_t FileSizeOf(int fd, const std::string& path);
// The leading tag's bytes (all of them the file holds) and the few bytes after it that show
// where the audio starts; empty when there is no tag.
std::vector<uint8_t> ReadLeadingTag(int fd, uint64_t fileSize, const std::string& path);

// Thrown when a rewrite could not keep every frame: the file is left as it is, and its status
// says why ("Tag left unchanged: " + `why`).
[[noreturn]] void RefuseWrite(const std::string& path, const std::string& why);

} // namespace tavrin::id3v2_internal
