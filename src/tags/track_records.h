// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The records of one audio file as the readers fill them and the catalogue keeps them: where the
// file is, the outcome of the last operation on it, its two tags and its audio numbers (the
// MPEG analysis of an MP3, the stream facts another container states).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// The kind of container a file is, judged by its content (tags/container.h). `mp3` also stands
// for a file that is not audio at all: its record then carries the refusal in its state.
enum class ContainerKind : uint8_t { mp3 = 0, flac, oggVorbis, opus, mp4, wav, aiff };

// The codec another container's audio is in (the MPEGVersion column names it); `mpeg` for an
// MP3 stream, whose texts come from its frame header.
// `unread`: a file of another container whose audio could not be read (its Status says why).
enum class AudioCodec : uint8_t {
    mpeg = 0,
    flac,
    vorbis,
    opus,
    aacLc,
    aac,
    alac,
    pcm,
    other,
    unread
};

struct FileRef {
    std::string name; // file name with extension
    std::string path; // full path, folder and name joined by '/'
};

// Outcome of the last read or operation on a file: 0/0 means OK.
struct FileState {
    virtual ~FileState() = default;
    int osError = 0;   // errno of the last failure
    int fileError = 0; // FileCause of the last failure
    // Why a file was left unchanged on purpose (shown instead of the cause); without a failure,
    // what an operation that succeeded tells of the file (shown after "OK: ").
    std::string reason;
    bool ran = false; // an operation has run on the file since it was loaded
};

// What a walk of every frame of a file's stream found (mpeg/stream_walk.h), kept with its
// record once a check ran.
struct StreamReport {
    std::string summary;               // "OK", or "no VBR header; 2 resyncs"
    std::vector<std::string> findings; // "resync: at 8358, 1500 bytes", one per finding
    long long lengthMs = 0;            // the playing time of the audio frames
    int averageBitrate = 0;            // kbps
    bool vbr = false;                  // the bitrate changes
    long long frames = 0;              // audio frames (a Xing/Info frame not counted)
    std::string audioHash;             // 16 hex digits of SHA-256 of the audio frames
    bool problem() const { return summary != "OK"; }
};

// The MPEG audio numbers of a file as the analysis found them (mpeg/mpeg_audio_info.h); the
// texts the lists, the export and the MPEG panel show are formatted from them when shown.
struct MpegFields {
    long long fileSize = 0;
    long long headerPosition = -1; // offset of the first confirmed frame header; -1: none found
    uint32_t header = 0;           // that frame's 4 header bytes, big-endian
    uint32_t xingFrames = 0;       // the frame count of its Xing header
    bool xingFound = false;        // the frame holds a Xing header
    // The audio of another container, as its reader found it (codec mpeg: an MP3 stream, and
    // the numbers below are 0). The MPEG-only texts (header position, frames, CRC, ...) stay
    // empty for such a file.
    AudioCodec codec = AudioCodec::mpeg;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0; // PCM and FLAC; 0 when the format has none
    uint32_t sampleRate = 0;   // Hz
    uint32_t bitrate = 0;      // average, kbit/s
    uint64_t lengthMs = 0;     // exact length in milliseconds
    // Set by a check of the stream: the Length and Bitrate texts then come from its walk.
    std::shared_ptr<const StreamReport> stream = {};
};

// The MPEG texts of a file, in the order of their list columns.
enum class MpegItem {
    fileSize,
    headerPosition,
    length,
    version,
    bitrate,
    frequency,
    mode,
    frames,
    crc,
    copyright,
    original,
    emphasis,
    invalid,
};

// The catalogue index of a record stands for the links to its FileRef, FileState and MpegFields.
struct Id3v1Fields {
    std::string title, artist, album, year, comment, track, genre;
    int noTag = 0;
    int index = -1; // catalogue index, set by link()
};

// The texts of the added ID3v2 fields (album artist ... URL, in their table order). Most files
// have none of them, so a record holds one pointer, and only a file with any of them gets the
// nine texts on the heap (each ended by a NUL: a shown text never holds one).
class ExtraTexts {
  public:
    static constexpr size_t kCount = 9;
    ExtraTexts() = default;
    ExtraTexts(const ExtraTexts& o)
        : packed_(o.packed_ ? std::make_unique<std::string>(*o.packed_) : nullptr) {}
    ExtraTexts& operator=(const ExtraTexts& o) {
        if (this != &o)
            packed_ = o.packed_ ? std::make_unique<std::string>(*o.packed_) : nullptr;
        return *this;
    }
    ExtraTexts(ExtraTexts&&) noexcept = default;
    ExtraTexts& operator=(ExtraTexts&&) noexcept = default;

    std::string_view get(size_t slot) const {
        if (!packed_ || slot >= kCount)
            return {};
        size_t begin = 0;
        for (size_t i = 0; i < slot; ++i)
            begin = packed_->find('\0', begin) + 1;
        return std::string_view(*packed_).substr(begin, packed_->find('\0', begin) - begin);
    }
    void set(size_t slot, std::string_view text) {
        if (slot >= kCount || get(slot) == text)
            return;
        std::string packed;
        bool any = false;
        for (size_t i = 0; i < kCount; ++i) {
            std::string_view t = i == slot ? text.substr(0, text.find('\0')) : get(i);
            any = any || !t.empty();
            packed.append(t);
            packed.push_back('\0');
        }
        packed_ = any ? std::make_unique<std::string>(std::move(packed)) : nullptr;
    }
    bool empty() const { return !packed_; }
    bool operator==(const ExtraTexts& o) const {
        return packed_ ? (o.packed_ && *packed_ == *o.packed_) : !o.packed_;
    }

  private:
    std::unique_ptr<std::string> packed_;
};

// Where a ReplayGain value the lists show was read: a TXXX frame REPLAYGAIN_*, an RVA2 frame,
// an APEv2 tag after the audio (as mp3gain writes it) or the LAME header of the first frame.
enum class GainSource : uint8_t { none, txxx, rva2, ape, lame };

// The track and album gains of a file in hundredths of a dB, and where each was read.
struct ReplayGainShown {
    int32_t track = 0;
    int32_t album = 0;
    GainSource trackFrom = GainSource::none;
    GainSource albumFrom = GainSource::none;

    bool any() const { return trackFrom != GainSource::none || albumFrom != GainSource::none; }
    bool operator==(const ReplayGainShown&) const = default;
};

struct Id3v2Fields {
    std::string title, artist, album, year, comment, track, genre;
    ExtraTexts more; // the added fields (tags/tag_fields.h reads and sets them by field)
    int noLyrics = 0;
    int noPicture = 0;
    int noTag = 0;
    int version = 0; // major version of the ID3v2 tag (2, 3 or 4), 0 without a tag
    // The container the record was read from: mp3 has an ID3v2 tag (`version`); WAV and AIFF
    // an ID3v2 tag in a chunk; FLAC, Ogg Vorbis and Opus Vorbis comments; MP4 an item list.
    ContainerKind container = ContainerKind::mp3;
    int index = -1; // catalogue index, set by link()
    // ID3v2 tags stacked after the first one (id3v2_stacked.h), up to 255.
    uint8_t extraTags = 0;
    // The pixel size of the picture the Picture column names (the front cover, else the first
    // picture), read from the image's header; 0 x 0 when not known (an image format the
    // header reader does not know, or no picture). Up to 65535 each way.
    uint16_t pictureWidth = 0;
    uint16_t pictureHeight = 0;
    // The ReplayGain values of the file (tags/replay_gain_tags.h): from the ID3v2 tag first,
    // then the APEv2 tag and the LAME header.
    ReplayGainShown gains;
};

} // namespace tavrin
