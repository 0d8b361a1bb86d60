// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ID3v1.1 trailer: the last 128 bytes of an MP3 file when they begin with "TAG".
//
//   offset size field
//        0    3 "TAG"
//        3   30 title    (text padded with zero bytes, no terminator when full)
//       33   30 artist
//       63   30 album
//       93    4 year
//       97   28 comment
//      125    1 zero: the trailer is version 1.1 and a track number follows
//      126    1 track number 0..255
//      127    1 genre number; 0..147 index the genre table, any other value reads as "Other"
//
// A trailer whose byte 125 is not zero is version 1.0: its comment has 30 bytes (97..126) and
// it has no track (read as "0"). Every writer keeps that comment whole until a track other
// than 0 is written, which makes the trailer version 1.1 (comment cut to 28 bytes).
//
// Texts are UTF-8 in the record and code-page bytes in the file (Id3v1Decode/Id3v1Encode);
// field sizes count the encoded bytes.
//
// CId3v1File holds no state: every operation takes the full path, opens the file, does its
// work and closes it. A path failing HasMp3Extension is never opened: readers return the
// no-trailer defaults and writers return 1 without touching the file (WriteGenre with -1
// returns 0 before even that test). Every writer first gives the owner write permission
// (MakeWritable). Failures throw FileError carrying the cause.
//
// Each change is one pwrite of the whole 128-byte trailer at its place (or, for RemoveTag,
// one ftruncate), so a failed write leaves the trailer as it was. A file shorter than
// 128 bytes has no trailer. The single-field writers need a trailer (callers run
// CreateTagIfMissing first); on a file without one they throw FileError and leave the file
// alone instead of overwriting the end of the audio: cause causeBadSeek for a file shorter
// than 128 bytes, causeInvalidFile for a longer file whose last 128 bytes do not begin with
// "TAG".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/track_records.h"

namespace tavrin {

class CId3v1File {
  public:
    static constexpr size_t kTrailerSize = 128;
    static constexpr int kGenreCount = 148;
    // The genre names by genre number (0..79 the ID3v1 list, 80..147 Winamp's extensions),
    // followed by a null end marker, so the table can be walked to its end or indexed.
    static const char* const kGenreTable[kGenreCount + 1];

    // The record of a file without a trailer: five empty texts, track "0", genre "Other",
    // noTag 1. Other members of the record are left alone.
    static void SetNoTagDefaults(Id3v1Fields& record);

    // Reads the trailer. A file without one (or shorter than 128 bytes) gives the defaults.
    // Zero bytes in a field read as spaces; trailing white space is removed from each text.
    static Id3v1Fields ReadTag(const std::string& path);
    // The same from the last `size` bytes of a file already in memory (`tail` ends where the
    // file ends); fewer than 128 bytes or no "TAG" give the defaults.
    static Id3v1Fields ParseTag(const uint8_t* tail, size_t size);

    // The stored bytes of the text fields title, artist, album and comment, as ReadTag takes
    // them before decoding (zero bytes read as spaces, trailing white space removed), each
    // with its field size (the comment: 28 bytes, 30 in a version 1.0 trailer). Empty for a
    // file without a trailer.
    struct StoredText {
        std::string bytes;
        size_t fieldSize = 0;
    };
    static std::vector<StoredText> ReadStoredTexts(const std::string& path);

    // Appends "TAG", 124 zero bytes and genre 12 ("Other") when the file has no trailer.
    // A failed append is cut off again, so the file keeps its old length. Returns 1.
    static int CreateTagIfMissing(const std::string& path);

    // Single-field writers: the field becomes the encoded text cut to the field size (never
    // inside a character) followed by zero bytes; an empty text leaves it all zeros.
    // WriteComment fills the 30-byte comment of a version 1.0 trailer, the 28 bytes of a
    // version 1.1 one (its track stays). Return 1.
    static int WriteTitle(const std::string& path, std::string_view text);
    static int WriteArtist(const std::string& path, std::string_view text);
    static int WriteAlbum(const std::string& path, std::string_view text);
    static int WriteYear(const std::string& path, std::string_view text);
    static int WriteComment(const std::string& path, std::string_view text);
    // Writes the low byte of `genre`; -1 writes nothing and returns 0, else returns 1.
    static int WriteGenre(const std::string& path, int genre);
    // The largest track the trailer holds (one byte).
    static constexpr int kMaxTrack = 255;
    // The track a typed text stands for: "" is no track (0); otherwise the text must be digits
    // only and a number from 0 to kMaxTrack ("007" is 7). nullopt for anything else ("", for
    // the tag box, is its caller's to refuse).
    static std::optional<int> TrackOfTypedText(std::string_view text);
    // Writes the track (a number outside 0..255 is stored as 0) and zeroes byte 125, making
    // a version 1.0 trailer 1.1; track 0 leaves a version 1.0 trailer (and its 30-byte
    // comment) as it is. Returns 1.
    static int WriteTrack(const std::string& path, int track);

    // Cuts the trailer off the file when it has one; only one trailer per call (a second
    // trailer directly in front of it stays). Returns 1.
    static int RemoveTag(const std::string& path);

    // Makes every text field hold its text (up to the first zero byte, trailing white space
    // removed) followed only by zero bytes; the comment of a version 1.0 trailer is cleaned
    // over its 30 bytes and keeps them. Track and genre are kept.
    // A file without a trailer is left as it is.
    static void CleanTag(const std::string& path);

    // The name of a genre number; "Other" outside 0..147.
    static std::string GenreName(int genre);
    // The first genre number whose name equals `name` exactly (case-sensitive); -1 for an
    // empty or unknown name.
    static int GenreNumber(std::string_view name);
    // The same, and failing that the first name equal to `name` but for ASCII letter case ("rock"
    // is Rock): what a typed genre name stands for on the command line.
    static int GenreNumberIgnoringCase(std::string_view name);
    // The 148 names in table order (for genre lists).
    static const std::vector<std::string>& GenreNames();
    // The genre byte of the trailer (0..255); -1 for a file without one.
    static int ReadGenreByte(const std::string& path);

    // An ID3v2.x genre text as users read it: a number of the table, alone or in
    // parentheses ("13", "(13)"), shows its name ("Pop"); "(RX)" and "(CR)" show "Remix" and
    // "Cover"; a reference followed by a refinement ("(17)Rock", "(13)Britpop") shows the
    // refinement; "((" at the start stands for one "(". Anything else, a number outside the
    // table among it ("(255)"), is shown as stored.
    static std::string GenreShownText(std::string_view stored);
};

} // namespace tavrin
