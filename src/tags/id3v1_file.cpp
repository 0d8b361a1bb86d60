// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v1_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin {

const char* const CId3v1File::kGenreTable[kGenreCount + 1] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alt. Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychedelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk/Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Cappella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
    nullptr,
};

namespace {

constexpr size_t kTrailerSize = CId3v1File::kTrailerSize;
using Trailer = std::array<uint8_t, kTrailerSize>;

constexpr int kOtherGenre = 12;
constexpr size_t kVersionByte = 125; // zero in a version 1.1 trailer
constexpr size_t kTrackByte = 126;
constexpr size_t kGenreByte = 127;

struct TextField {
    size_t offset; // from the trailer's first byte
    size_t size;
};
constexpr TextField kTitle{3, 30};
constexpr TextField kArtist{33, 30};
constexpr TextField kAlbum{63, 30};
constexpr TextField kYear{93, 4};
constexpr TextField kComment{97, 28};
constexpr TextField kComment10{97, 30}; // the comment of a version 1.0 trailer (no track)

bool IsBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsWithTag(const uint8_t* bytes) {
    return std::memcmp(bytes, "TAG", 3) == 0;
}

// A trailer whose byte 125 is not zero is version 1.0: its comment runs over bytes 125 and
// 126, and it has no track.
bool IsVersion10(const uint8_t* trailer) {
    return trailer[kVersionByte] != 0;
}

TextField CommentField(const uint8_t* trailer) {
    return IsVersion10(trailer) ? kComment10 : kComment;
}

// The field's bytes with zero bytes read as spaces and trailing white space removed.
std::string StoredBytes(const uint8_t* trailer, TextField field) {
    std::string raw(field.size, ' ');
    for (size_t i = 0; i < field.size; ++i) {
        uint8_t c = trailer[field.offset + i];
        raw[i] = c == 0 ? ' ' : static_cast<char>(c);
    }
    size_t n = raw.size();
    while (n > 0 && IsBlank(static_cast<uint8_t>(raw[n - 1])))
        --n;
    raw.resize(n);
    return raw;
}

// The field's text: its stored bytes decoded from the code page.
std::string FieldText(const uint8_t* trailer, TextField field) {
    return Id3v1Decode(StoredBytes(trailer, field));
}

Id3v1Fields FieldsOfTrailer(const uint8_t* trailer) {
    Id3v1Fields record;
    record.title = FieldText(trailer, kTitle);
    record.artist = FieldText(trailer, kArtist);
    record.album = FieldText(trailer, kAlbum);
    record.year = FieldText(trailer, kYear);
    record.comment = FieldText(trailer, CommentField(trailer));
    record.track = IsVersion10(trailer) ? "0" : std::to_string(trailer[kTrackByte]);
    record.genre = CId3v1File::GenreName(trailer[kGenreByte]);
    record.noTag = 0;
    return record;
}

// The code-page bytes of `utf8`, cut to at most `limit` bytes at a character boundary (with
// a single-byte code page this is simply the first `limit` bytes).
std::string EncodeCut(std::string_view utf8, size_t limit) {
    std::string encoded = Id3v1Encode(utf8);
    if (encoded.size() <= limit)
        return encoded;
    size_t fits = 0; // length of the longest UTF-8 prefix of whole characters that fits
    for (size_t i = 1; i <= utf8.size(); ++i) {
        if (i < utf8.size() && (static_cast<uint8_t>(utf8[i]) & 0xC0) == 0x80)
            continue; // inside a character
        if (Id3v1EncodedSize(utf8.substr(0, i)) > limit)
            break;
        fits = i;
    }
    encoded = Id3v1Encode(utf8.substr(0, fits));
    if (encoded.size() > limit) // a code page that does not grow with its input
        encoded.resize(limit);
    return encoded;
}

long long FileSize(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    return static_cast<long long>(st.st_size);
}

// Reads the last 128 bytes of a file of `size` bytes into `trailer`; true when they begin
// with "TAG". A file shorter than 128 bytes has no trailer.
bool ReadTrailer(int fd, const std::string& path, long long size, Trailer& trailer) {
    if (size < static_cast<long long>(kTrailerSize))
        return false;
    size_t got = ReadAt(fd, trailer.data(), kTrailerSize, size - kTrailerSize, path);
    if (got != kTrailerSize)
        throw FileError::endOfFile(path); // the file shrank under us
    return StartsWithTag(trailer.data());
}

// Makes the file writable, reads its trailer, lets `change` edit it and writes the whole
// trailer back with one write. A file without a trailer throws and is not written.
template <class Change> void ChangeTrailer(const std::string& path, Change&& change) {
    MakeWritable(path);
    UniqueFd fd = UniqueFd::openReadWrite(path);
    long long size = FileSize(fd.get(), path);
    Trailer trailer{};
    if (!ReadTrailer(fd.get(), path, size, trailer)) {
        // Writing "from the end" here would overwrite the last bytes of the audio.
        throw FileError(
            size < static_cast<long long>(kTrailerSize) ? causeBadSeek : causeInvalidFile, 0, path);
    }
    change(trailer);
    WriteAllAt(fd.get(), trailer.data(), trailer.size(), size - kTrailerSize, path);
}

// Writes a text field; the comment field is the one the trailer has (30 bytes in a version
// 1.0 trailer, which a comment write therefore does not cut).
int WriteTextField(const std::string& path, std::string_view text, TextField field,
                   bool isComment) {
    if (!HasMp3Extension(path))
        return 1;
    ChangeTrailer(path, [&](Trailer& t) {
        const TextField f = isComment ? CommentField(t.data()) : field;
        std::string bytes = EncodeCut(text, f.size);
        std::memset(t.data() + f.offset, 0, f.size);
        std::memcpy(t.data() + f.offset, bytes.data(), bytes.size());
    });
    return 1;
}

} // namespace

void CId3v1File::SetNoTagDefaults(Id3v1Fields& record) {
    record.title.clear();
    record.artist.clear();
    record.album.clear();
    record.year.clear();
    record.comment.clear();
    record.track = "0";
    record.genre = "Other";
    record.noTag = 1;
}

Id3v1Fields CId3v1File::ParseTag(const uint8_t* tail, size_t size) {
    if (tail == nullptr || size < kTrailerSize || !StartsWithTag(tail + size - kTrailerSize)) {
        Id3v1Fields record;
        SetNoTagDefaults(record);
        return record;
    }
    return FieldsOfTrailer(tail + size - kTrailerSize);
}

Id3v1Fields CId3v1File::ReadTag(const std::string& path) {
    Id3v1Fields record;
    SetNoTagDefaults(record);
    if (!HasMp3Extension(path))
        return record;
    UniqueFd fd = UniqueFd::openRead(path);
    long long size = FileSize(fd.get(), path);
    Trailer trailer{};
    if (!ReadTrailer(fd.get(), path, size, trailer))
        return record;
    return FieldsOfTrailer(trailer.data());
}

std::vector<CId3v1File::StoredText> CId3v1File::ReadStoredTexts(const std::string& path) {
    if (!HasMp3Extension(path))
        return {};
    UniqueFd fd = UniqueFd::openRead(path);
    long long size = FileSize(fd.get(), path);
    Trailer trailer{};
    if (!ReadTrailer(fd.get(), path, size, trailer))
        return {};
    std::vector<StoredText> texts;
    for (TextField field : {kTitle, kArtist, kAlbum, CommentField(trailer.data())})
        texts.push_back({StoredBytes(trailer.data(), field), field.size});
    return texts;
}

int CId3v1File::CreateTagIfMissing(const std::string& path) {
    if (!HasMp3Extension(path))
        return 1;
    MakeWritable(path);
    UniqueFd fd = UniqueFd::openReadWrite(path);
    long long size = FileSize(fd.get(), path);
    Trailer trailer{};
    if (ReadTrailer(fd.get(), path, size, trailer))
        return 1;
    trailer.fill(0);
    std::memcpy(trailer.data(), "TAG", 3);
    trailer[kGenreByte] = kOtherGenre;
    try {
        WriteAllAt(fd.get(), trailer.data(), trailer.size(), size, path);
    } catch (const FileError&) {
        // A part of the trailer may have been written (a full disk): cut it off again so the
        // file keeps its old length. The original failure is what the caller hears about.
        [[maybe_unused]] int rc = ::ftruncate(fd.get(), size);
        throw;
    }
    return 1;
}

int CId3v1File::WriteTitle(const std::string& path, std::string_view text) {
    return WriteTextField(path, text, kTitle, false);
}

int CId3v1File::WriteArtist(const std::string& path, std::string_view text) {
    return WriteTextField(path, text, kArtist, false);
}

int CId3v1File::WriteAlbum(const std::string& path, std::string_view text) {
    return WriteTextField(path, text, kAlbum, false);
}

int CId3v1File::WriteYear(const std::string& path, std::string_view text) {
    return WriteTextField(path, text, kYear, false);
}

int CId3v1File::WriteComment(const std::string& path, std::string_view text) {
    return WriteTextField(path, text, kComment, true);
}

int CId3v1File::WriteGenre(const std::string& path, int genre) {
    if (genre == -1)
        return 0;
    if (!HasMp3Extension(path))
        return 1;
    ChangeTrailer(path, [&](Trailer& t) { t[kGenreByte] = static_cast<uint8_t>(genre & 0xFF); });
    return 1;
}

int CId3v1File::WriteTrack(const std::string& path, int track) {
    if (!HasMp3Extension(path))
        return 1;
    if (track < 0 || track > kMaxTrack)
        track = 0;
    ChangeTrailer(path, [&](Trailer& t) {
        // Track 0 is "no track": a version 1.0 trailer already reads so and keeps its comment.
        if (track == 0 && IsVersion10(t.data()))
            return;
        t[kVersionByte] = 0;
        t[kTrackByte] = static_cast<uint8_t>(track);
    });
    return 1;
}

int CId3v1File::RemoveTag(const std::string& path) {
    if (!HasMp3Extension(path))
        return 1;
    MakeWritable(path);
    UniqueFd fd = UniqueFd::openReadWrite(path);
    long long size = FileSize(fd.get(), path);
    Trailer trailer{};
    if (!ReadTrailer(fd.get(), path, size, trailer))
        return 1;
    if (int err = InjectedFault("truncate", path))
        throw FileError::fromErrno(err, path);
    if (::ftruncate(fd.get(), size - static_cast<long long>(kTrailerSize)) != 0)
        throw FileError::fromErrno(errno, path);
    return 1;
}

void CId3v1File::CleanTag(const std::string& path) {
    if (!HasMp3Extension(path))
        return;
    MakeWritable(path);
    UniqueFd fd = UniqueFd::openReadWrite(path);
    long long size = FileSize(fd.get(), path);
    Trailer trailer{};
    if (!ReadTrailer(fd.get(), path, size, trailer))
        return;
    // A version 1.0 comment is cleaned over its 30 bytes (bytes 125 and 126 zero after a text
    // of 28 bytes or less); a version 1.1 comment ends before the zero byte 125.
    const TextField kFields[] = {kTitle, kArtist, kAlbum, kYear, CommentField(trailer.data())};
    for (TextField field : kFields) {
        uint8_t* bytes = trailer.data() + field.offset;
        size_t n = 0;
        while (n < field.size && bytes[n] != 0)
            ++n;
        while (n > 0 && IsBlank(bytes[n - 1]))
            --n;
        std::memset(bytes + n, 0, field.size - n);
    }
    WriteAllAt(fd.get(), trailer.data(), trailer.size(), size - kTrailerSize, path);
}

std::string CId3v1File::GenreName(int genre) {
    if (genre < 0 || genre >= kGenreCount)
        return "Other";
    return kGenreTable[genre];
}

int CId3v1File::GenreNumber(std::string_view name) {
    if (name.empty())
        return -1;
    for (int i = 0; kGenreTable[i] != nullptr; ++i) {
        if (name == kGenreTable[i])
            return i;
    }
    return -1;
}

int CId3v1File::GenreNumberIgnoringCase(std::string_view name) {
    const int exact = GenreNumber(name);
    if (exact >= 0 || name.empty())
        return exact;
    for (int i = 0; kGenreTable[i] != nullptr; ++i)
        if (EqualsIgnoringAsciiCase(name, kGenreTable[i]))
            return i;
    return -1;
}

std::optional<int> CId3v1File::TrackOfTypedText(std::string_view text) {
    if (text.empty())
        return 0;
    if (!IsAsciiDigits(text))
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > kMaxTrack)
            return std::nullopt;
    }
    return value;
}

const std::vector<std::string>& CId3v1File::GenreNames() {
    static const std::vector<std::string> names(kGenreTable, kGenreTable + kGenreCount);
    return names;
}

int CId3v1File::ReadGenreByte(const std::string& path) {
    if (!HasMp3Extension(path))
        return -1;
    UniqueFd fd = UniqueFd::openRead(path);
    long long size = FileSize(fd.get(), path);
    Trailer trailer{};
    if (!ReadTrailer(fd.get(), path, size, trailer))
        return -1;
    return trailer[kGenreByte];
}

namespace {

bool allDigits(std::string_view s) {
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name a genre reference stands for ("13", "RX", "CR"); empty for none.
std::string referenceName(std::string_view ref) {
    if (ref == "RX")
        return "Remix";
    if (ref == "CR")
        return "Cover";
    if (!allDigits(ref))
        return std::string();
    int n = 0;
    for (char c : ref)
        n = n * 10 + (c - '0');
    return n < CId3v1File::kGenreCount ? CId3v1File::kGenreTable[n] : std::string();
}

} // namespace

std::string CId3v1File::GenreShownText(std::string_view stored) {
    std::string_view s = stored;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    if (s.size() >= 2 && s[0] == '(' && s[1] == '(')
        return std::string(s.substr(1));
    if (!s.empty() && s.front() == '(') {
        const size_t close = s.find(')');
        if (close != std::string_view::npos) {
            const std::string name = referenceName(s.substr(1, close - 1));
            const std::string_view rest = s.substr(close + 1);
            if (!name.empty() && rest.empty())
                return name;
            if (!name.empty() && rest.front() != '(')
                return std::string(rest);
        }
        return std::string(stored);
    }
    const std::string name = allDigits(s) ? referenceName(s) : std::string();
    return name.empty() ? std::string(stored) : name;
}

} // namespace tavrin
