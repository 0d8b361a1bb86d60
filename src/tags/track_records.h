#pragma once
// The records of one MP3 file as the readers fill them and the catalogue keeps them: where the
// file is, the outcome of the last operation on it, its two tags and its MPEG audio texts.
#include <string>

namespace tavrin {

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
    bool ran = false;   // an operation has run on the file since it was loaded
};

struct MpegFields {
    std::string fileSize, headerPosition, length, version, bitrate, frames, frequency, mode, crc,
        copyright, original, emphasis, invalid;
};

// The catalogue index of a record stands for the links to its FileRef, FileState and MpegFields.
struct Id3v1Fields {
    std::string title, artist, album, year, comment, track, genre;
    int noTag = 0;
    int index = -1; // catalogue index, set by link()
};

struct Id3v2Fields {
    std::string title, artist, album, year, comment, track, genre;
    int noLyrics = 0;
    int noPicture = 0;
    int noTag = 0;
    int version = 0; // major version of the ID3v2 tag (2, 3 or 4), 0 without a tag
    int index = -1; // catalogue index, set by link()
};

} // namespace tavrin
