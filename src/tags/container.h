// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One small interface per kind of file. Everything that reads or changes a file's tags goes
// through the Container of its kind, so a new kind of file is a new implementation of this
// interface, and the batch loop, the plans, the journal and the window stay as they are.
//
// The contract of every implementation:
//  - Kind by content. The kind of a file is decided from its bytes (ContainerOfBytes, and for
//    MP3 the MPEG analysis), never from its name alone; a name that says one kind over the
//    bytes of another is listed with a Status saying so and is not read as either.
//  - read(): fills the record of a file from the bytes the load has already read (its head and
//    its tail) and, where the kind needs more, through `readAt` (FLAC: the metadata blocks; Ogg:
//    the first pages and the last one; MP4: the `moov` box, found without reading `mdat`;
//    WAV/AIFF: the chunk list). It never reads the audio payload, never throws for what the
//    bytes hold (a damaged or cut file is a record with the reason in its state), and throws
//    FileError only for a failed read. Safe on several threads at once for different files.
//  - regions(): the bytes the undo journal keeps before a change, as (offset, bytes) pieces of
//    the file as it is now, such that restore() of them over the file as a change left it puts
//    every byte back (MP3: the bytes before the first frame and after the last one).
//  - apply(): applies a change set and writes the file once, crash-safely through the file
//    layer (platform/file_ops.h: in place with one write when the new metadata fits the old
//    space, else a temporary file beside it that replaces it): after a crash the file is the
//    old one or the new one, never a torn one. Items the changes do not touch keep their bytes;
//    the audio payload keeps its bytes. Returns false when nothing had to change. A file the
//    implementation cannot rewrite in full understanding is refused (FileError::refused with
//    the reason) and stays byte-identical.
//  - restore(): puts kept regions back, through the same crash-safe writers; false when the
//    file already holds them.
//
// An implementation that cannot write yet refuses apply(), regions() and restore() with the
// reason NotWrittenYetReason() gives, before anything is read for the change.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/id3v2_access.h"
#include "tags/track_records.h"

namespace tavrin {

// The name of a kind in messages and in the MPEG panel: "MP3", "FLAC", "Ogg Vorbis", "Opus",
// "MP4", "WAV", "AIFF".
const char* ContainerName(ContainerKind kind);

// What the bytes at the start of a file (after a leading ID3v2 tag, if any) are: the kind whose
// signature they start with (FLAC "fLaC"; Ogg "OggS" with a Vorbis or an Opus first packet; MP4
// "ftyp" at 4; "RIFF"...."WAVE"; "FORM"...."AIFF"/"AIFC"). None of these: `known` is false (an
// MPEG stream, or something else: the MPEG analysis tells). `otherAudio` is true for the
// signature of an audio container Tavrin does not read (Ogg FLAC, RF64, APE, WavPack, ...).
struct ContentKind {
    bool known = false;
    bool otherAudio = false;
    ContainerKind kind = ContainerKind::mp3;
};
ContentKind ContainerOfBytes(const uint8_t* head, size_t size);

// The kind a file's name says, by its extension in any letter case: .mp3; .flac; .ogg and .oga
// (Vorbis or Opus); .opus; .m4a and .mp4; .wav; .aif and .aiff. False for any other name.
bool ContainerOfName(std::string_view path, ContainerKind& kind);
// Whether content of kind `content` may be read under a name that says `named`: the same kind,
// or Ogg Vorbis and Opus under the other's Ogg name (.ogg, .oga holding Opus).
bool NameFitsContent(std::string_view path, ContainerKind named, ContainerKind content);
// Whether the load lists a file of this name: .mp3 always, the other kinds unless `mp3Only`.
bool IsListedName(std::string_view path, bool mp3Only);

// The Status reason of a file whose name says `named` and whose bytes are `content` (a
// ContentKind; unknown bytes: "no ... signature").
std::string MisnamedReason(ContainerKind named, const ContentKind& content);

// "Tags of FLAC files are not written yet" (the kind's name).
std::string NotWrittenYetReason(ContainerKind kind);

// The bytes a container's reader starts from: the file's first `headSize` bytes, its last
// `tailSize` bytes (both may be the whole file), its size, and a reader for more.
struct ContainerBytes {
    const std::string& path;
    long long fileSize = 0;
    const uint8_t* head = nullptr;
    size_t headSize = 0;
    const uint8_t* tail = nullptr;
    size_t tailSize = 0;
    // Reads `size` bytes at `offset` (fewer only at the end of the file); throws FileError.
    std::function<size_t(void* data, size_t size, long long offset)> readAt;
};

// The records one read fills (the ID3v1.1 record only for MP3: others keep "no tag").
struct ContainerRecord {
    FileState& state;
    Id3v1Fields& v1;
    Id3v2Fields& v2;
    MpegFields& audio;
};

// What the journal keeps of a file before a change (see regions()).
struct KeptRegion {
    uint64_t offset = 0;
    std::string bytes;
};
struct KeptRegions {
    uint64_t fileSize = 0;
    timespec modified{}; // the file's modification time when they were read
    std::vector<KeptRegion> regions;
};

// The change set every container applies: the field writes, lyrics and pictures, as the
// MP3 writer takes them.
using TagChangeSet = Id3v2Changes;

class Container {
  public:
    virtual ~Container() = default;
    virtual ContainerKind kind() const = 0;
    virtual void read(const ContainerBytes& in, ContainerRecord& out) const = 0;
    virtual KeptRegions regions(const std::string& path) const = 0;
    virtual bool apply(const std::string& path, const TagChangeSet& changes) const = 0;
    virtual bool restore(const std::string& path, const KeptRegions& kept) const = 0;
};

// The containers of the tags layer that read FLAC, Ogg Vorbis, Opus, MP4, WAV and AIFF; null for
// MP3 (its container needs the MPEG analysis: mpeg/mp3_container.h, where ContainerFor answers
// for every kind).
const Container* TagsLayerContainer(ContainerKind kind);

} // namespace tavrin
