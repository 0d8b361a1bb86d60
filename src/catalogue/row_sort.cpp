// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/row_sort.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "mpeg/mpeg_audio_info.h"
#include "platform/ascii.h"
#include "platform/path.h"
#include "platform/utf8_case.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

// Decodes the code point at `pos` and advances it. A byte that does not start a valid UTF-8
// sequence stands for itself, above the Unicode range so it never equals a real character.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
    // The caller must ensure pos < s.size(). The byte is read as unsigned because plain char may
    // be signed, and a negative value would pass the ASCII test below.
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int len = 0;
    char32_t cp = 0;
    // The lead byte gives the sequence length and the top bits of the code point. C3 A9, for
    // instance, has length 2 and starts with 3, and the continuation byte makes it (3 << 6) | 0x29
    // = 0xE9.
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    }
    // A stray continuation byte, or a sequence the end of the text cuts off, uses up one byte
    // only, so decoding resumes at the very next byte.
    if (len == 0 || pos + len > s.size()) {
        ++pos;
        return 0x110000 + c;
    }
    for (int i = 1; i < len; ++i) {
        unsigned char cc = static_cast<unsigned char>(s[pos + i]);
        // Only the lead byte of a broken sequence is consumed: E2 41 42 gives 0x1100E2, then 'A',
        // then 'B', so no readable character is swallowed.
        if ((cc & 0xC0) != 0x80) {
            ++pos;
            return 0x110000 + c;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    pos += len;
    return cp;
}

// The Unicode simple case folding of a code point (ASCII inline); a byte that is not valid
// UTF-8 (above the Unicode range) stays as it is.
inline char32_t FoldCase(char32_t c) {
    if (c < 0x80)
        return char32_t(AsciiLower(char(c)));
    return c < 0x110000 ? FoldChar(c) : c;
}

inline char32_t NextFolded(std::string_view s, size_t& pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        ++pos;
        return char32_t(AsciiLower(char(c)));
    }
    return FoldCase(NextCodePoint(s, pos));
}

// True when `text` begins with `prefix`, letter case ignored.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // Each text has its own position because equal folded characters may differ in byte length:
    // U+0130 takes two bytes and folds to the one-byte 'i'. An empty prefix matches every text.
    size_t i = 0, j = 0;
    while (j < prefix.size()) {
        if (i >= text.size())
            return false;
        if (NextFolded(text, i) != NextFolded(prefix, j))
            return false;
    }
    return true;
}

// The Picture column's order: pictures by pixel count, smallest first, then pictures of
// unknown size ("Yes"), then no picture.
long long PictureKey(const Id3v2Fields& f) {
    // The two constants lie above ordinary pixel counts: 600 x 600 gives 360000, an unknown size
    // 2^40 and no picture 2^40 + 1. A zero width or height counts as unknown.
    if (f.noPicture != 0)
        return (1LL << 40) + 1;
    const long long pixels = static_cast<long long>(f.pictureWidth) * f.pictureHeight;
    return pixels > 0 ? pixels : 1LL << 40;
}

// The Track Gain / Album Gain columns' order: by the gain, files without one first.
long long GainKey(const Id3v2Fields& f, int column) {
    const bool track = column == colTrackGain;
    if ((track ? f.gains.trackFrom : f.gains.albumFrom) == GainSource::none)
        return LLONG_MIN;
    return track ? f.gains.track : f.gains.album;
}

// Compares instead of subtracting, since the difference of two long long values can overflow.
inline int Sign(long long a, long long b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// File size, header position, bitrate and frames sort by their numbers, the other MPEG
// columns by their texts.
bool SortedAsNumber(MpegItem item) {
    return item == MpegItem::fileSize || item == MpegItem::headerPosition ||
           item == MpegItem::bitrate || item == MpegItem::frames;
}

// The texts and numbers a row is sorted by, taken from the catalogue records at index i.
struct RowKeys {
    // Held by reference, so a RowKeys must not outlive the catalogue; CompareRows makes one for a
    // single call.
    const TrackCatalogue& cat;
    ListId list;

    // Hands f the ID3v1 or the ID3v2 record of entry i. Both sides of the ?: are compiled, so a
    // lambda passed here may use only fields that both record types have.
    template <typename F> decltype(auto) tag(int i, F f) const {
        return list == ListId::v1 ? f(cat.v1Tags[i]) : f(cat.v2Tags[i]);
    }

    int compare(int a, int b, int column) const {
        if (std::optional<MpegItem> item = MpegItemOfColumn(column)) {
            const MpegFields& ma = cat.mpeg[a];
            const MpegFields& mb = cat.mpeg[b];
            if (SortedAsNumber(*item))
                return Sign(MpegNumber(ma, *item), MpegNumber(mb, *item));
            return CompareTextNoCase(MpegText(ma, *item), MpegText(mb, *item));
        }
        switch (column) {
        case colFileName:
            return CompareTextNoCase(cat.refs[a].name, cat.refs[b].name);
        case colTitle:
            return tag(a, [&](auto& ra) {
                return tag(b, [&](auto& rb) { return CompareTextNoCase(ra.title, rb.title); });
            });
        case colArtist:
            return tag(a, [&](auto& ra) {
                return tag(b, [&](auto& rb) {
                    int r = CompareTextNoCase(ra.artist, rb.artist);
                    if (r == 0)
                        r = CompareTextNoCase(ra.album, rb.album);
                    if (r == 0)
                        r = CompareTextNoCase(ra.title, rb.title);
                    return r;
                });
            });
        case colAlbum:
            return tag(a, [&](auto& ra) {
                return tag(b, [&](auto& rb) {
                    int r = CompareTextNoCase(ra.album, rb.album);
                    if (r == 0)
                        r = Sign(LeadingNumber(ra.track), LeadingNumber(rb.track));
                    return r;
                });
            });
        case colYear:
            return tag(a, [&](auto& ra) {
                return tag(b, [&](auto& rb) {
                    return Sign(LeadingNumber(ra.year), LeadingNumber(rb.year));
                });
            });
        case colComment:
            return tag(a, [&](auto& ra) {
                return tag(b, [&](auto& rb) { return CompareTextNoCase(ra.comment, rb.comment); });
            });
        case colTrack:
            return tag(a, [&](auto& ra) {
                return tag(b, [&](auto& rb) {
                    return Sign(LeadingNumber(ra.track), LeadingNumber(rb.track));
                });
            });
        case colGenre:
            return tag(a, [&](auto& ra) {
                return tag(b, [&](auto& rb) {
                    return CompareTextNoCase(CId3v1File::GenreShownText(ra.genre),
                                             CId3v1File::GenreShownText(rb.genre));
                });
            });
        case colFilePath: {
            int r = CompareTextNoCase(FolderPrefixView(cat.refs[a].path),
                                      FolderPrefixView(cat.refs[b].path));
            if (r == 0)
                r = CompareTextNoCase(cat.refs[a].name, cat.refs[b].name);
            return r;
        }
        case colTagInfo:
            return Sign(tag(a, [](auto& r) { return r.noTag; }),
                        tag(b, [](auto& r) { return r.noTag; }));
        default:
            break;
        }
        if (list == ListId::v2 && column == colLyrics)
            return Sign(cat.v2Tags[a].noLyrics, cat.v2Tags[b].noLyrics);
        if (list == ListId::v2 && column == colPicture)
            return Sign(PictureKey(cat.v2Tags[a]), PictureKey(cat.v2Tags[b]));
        if (list == ListId::v2 && (column == colTrackGain || column == colAlbumGain))
            return Sign(GainKey(cat.v2Tags[a], column), GainKey(cat.v2Tags[b], column));
        if ((list == ListId::v1 && column == colV1Status) ||
            (list == ListId::v2 && column == colV2Status))
            return CompareTextNoCase(statusText(cat.states[a]), statusText(cat.states[b]));
        return 0;
    }
};

// The five vectors are parallel, with one entry per file. Each is checked, so an index is accepted
// only when every record of that file can be read.
bool ValidIndex(const TrackCatalogue& cat, int i) {
    return i >= 0 && static_cast<size_t>(i) < cat.refs.size() &&
           static_cast<size_t>(i) < cat.mpeg.size() && static_cast<size_t>(i) < cat.states.size() &&
           static_cast<size_t>(i) < cat.v1Tags.size() && static_cast<size_t>(i) < cat.v2Tags.size();
}

// A text folded to lower case and written so that comparing its bytes compares the folded
// code points as CompareTextNoCase does: valid code points as UTF-8 (whose byte order is the
// code point order), a byte that is not valid UTF-8 as 0xF8 and the byte (above them all).
std::string FoldedKey(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char32_t c = NextFolded(s, i);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Writes the folded code point back as UTF-8: U+00C9 folds to U+00E9 and becomes C3
            // A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // The subtraction restores the original byte, so a stray 0xE9 becomes F8 E9. Such a
            // byte takes two in the key, which may therefore grow beyond the reserved size.
            out += static_cast<char>(0xF8);
            out += static_cast<char>(c - 0x110000);
        }
    }
    return out;
}

// The sort key of a row: up to three texts, then a number, compared in that order.
struct SortKey {
    // Parts a column does not use stay empty or 0 and so tie in CompareKeys.
    std::string t1, t2, t3;
    long long n = 0;
};

// string_view compares chars as unsigned bytes, which puts UTF-8 bytes above ASCII as the keys
// need, and a text before its longer continuations.
int CompareBytes(const std::string& a, const std::string& b) {
    int r = std::string_view(a).compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareKeys(const SortKey& a, const SortKey& b) {
    int r = CompareBytes(a.t1, b.t1);
    if (r == 0)
        r = CompareBytes(a.t2, b.t2);
    if (r == 0)
        r = CompareBytes(a.t3, b.t3);
    if (r == 0)
        r = Sign(a.n, b.n);
    return r;
}

SortKey MakeSortKey(const TrackCatalogue& cat, ListId list, int i, int column) {
    SortKey k;
    if (std::optional<MpegItem> item = MpegItemOfColumn(column)) {
        if (SortedAsNumber(*item))
            k.n = MpegNumber(cat.mpeg[i], *item);
        else
            k.t1 = FoldedKey(MpegText(cat.mpeg[i], *item));
        return k;
    }
    const FileRef& ref = cat.refs[i];
    auto fill = [&](const auto& rec) {
        switch (column) {
        case colFileName:
            k.t1 = FoldedKey(ref.name);
            break;
        case colTitle:
            k.t1 = FoldedKey(rec.title);
            break;
        case colArtist:
            k.t1 = FoldedKey(rec.artist);
            k.t2 = FoldedKey(rec.album);
            k.t3 = FoldedKey(rec.title);
            break;
        case colAlbum:
            k.t1 = FoldedKey(rec.album);
            k.n = LeadingNumber(rec.track);
            break;
        case colYear:
            k.n = LeadingNumber(rec.year);
            break;
        case colComment:
            k.t1 = FoldedKey(rec.comment);
            break;
        case colTrack:
            k.n = LeadingNumber(rec.track);
            break;
        case colGenre:
            k.t1 = FoldedKey(CId3v1File::GenreShownText(rec.genre)); // as the list shows it
            break;
        case colFilePath:
            k.t1 = FoldedKey(FolderPrefixView(ref.path));
            k.t2 = FoldedKey(ref.name);
            break;
        case colTagInfo:
            k.n = rec.noTag;
            break;
        default:
            break;
        }
    };
    if (list == ListId::v1) {
        fill(cat.v1Tags[i]);
        if (column == colV1Status)
            k.t1 = FoldedKey(statusText(cat.states[i]));
    } else {
        fill(cat.v2Tags[i]);
        if (column == colLyrics)
            k.n = cat.v2Tags[i].noLyrics;
        else if (column == colPicture)
            k.n = PictureKey(cat.v2Tags[i]);
        else if (column == colTrackGain || column == colAlbumGain)
            k.n = GainKey(cat.v2Tags[i], column);
        else if (column == colV2Status)
            k.t1 = FoldedKey(statusText(cat.states[i]));
    }
    return k;
}

} // namespace

int CompareTextNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    // Walks both texts in step and lets the first differing character decide. Byte lengths are not
    // compared up front, since they say nothing about equality after folding.
    while (i < a.size() && j < b.size()) {
        char32_t ca = NextFolded(a, i);
        char32_t cb = NextFolded(b, j);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first: "Abba" before "Abba Gold".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

long long LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tested before multiplying, so value * 10 + digit cannot overflow. The magnitude stops at
        // LLONG_MAX, which can still be negated below.
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

long long LeadingNumberIgnoringCommas(std::string_view text) {
    // A text without commas is parsed in place, without a copy. "1,234,567" becomes "1234567" and
    // gives 1234567.
    if (text.find(',') == std::string_view::npos)
        return LeadingNumber(text);
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != ',')
            plain.push_back(c);
    return LeadingNumber(plain);
}

int CompareRows(const TrackCatalogue& cat, ListId list, int a, int b, int column, bool ascending) {
    if (!ValidIndex(cat, a) || !ValidIndex(cat, b))
        return 0;
    if (column < 0 || column >= cat.columnCount(list))
        return 0;
    int r = RowKeys{cat, list}.compare(a, b, column);
    r = r < 0 ? -1 : (r > 0 ? 1 : 0);
    return ascending ? r : -r;
}

void SortRows(TrackCatalogue& cat, ListId list, int column, bool ascending) {
    if (cat.count <= 0 || column < 0 || column >= cat.columnCount(list))
        return;
    std::vector<int>& rows = cat.rows(list);
    // Every index is checked before anything moves; this also keeps the subscripts into the key
    // vector in range.
    for (int i : rows)
        if (!ValidIndex(cat, i))
            return; // a row order that does not match the records is left alone
    // Each row's key is made once, then the sort compares plain bytes and numbers.
    std::vector<SortKey> keys(cat.refs.size());
    // Keys are stored by catalogue index, not by row, because the sort moves the rows while the
    // comparison receives the indices they hold.
    for (int i : rows)
        keys[static_cast<size_t>(i)] = MakeSortKey(cat, list, i, column);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        int r = CompareKeys(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        // Descending order swaps the test instead of reversing the result, so equal rows keep
        // their previous order both ways. Sorting by title and then by year leaves each year in
        // title order.
        return ascending ? r < 0 : r > 0;
    });
}

int LoadSortColumn(const TrackCatalogue& cat) {
    const int n = std::min(cat.count, static_cast<int>(cat.refs.size()));
    for (int i = 1; i < n; ++i)
        if (FolderPrefixView(cat.refs[size_t(i)].path) != FolderPrefixView(cat.refs[0].path))
            return colFilePath;
    return colFileName;
}

int FindRow(const TrackCatalogue& cat, ListId list, int start, std::string_view text,
            FindMatch match) {
    const std::vector<int>& rows = cat.rows(list);
    int n = static_cast<int>(rows.size());
    if (n == 0)
        return -1;
    if (start < 0 || start >= n)
        start = 0;
    // A row whose index lies outside the catalogue gives null and is passed over by both searches.
    auto refAt = [&](int row) -> const FileRef* {
        int i = rows[row];
        return (i >= 0 && static_cast<size_t>(i) < cat.refs.size()) ? &cat.refs[i] : nullptr;
    };
    if (match == FindMatch::wholeString) {
        for (int k = 0; k < n; ++k) {
            // Wraps around the end: with 5 rows and start 3 the visits are 3, 4, 0, 1, 2.
            int row = (start + k) % n;
            const FileRef* ref = refAt(row);
            // This match is byte for byte, so letter case counts here, unlike in the prefix
            // search.
            if (ref && (ref->name == text || ref->path == text))
                return row;
        }
    }
    // Reached in both modes. A whole-string request gets here only after every row failed the
    // exact test, so an exact match far away wins over a nearer prefix match.
    for (int k = 0; k < n; ++k) {
        int row = (start + k) % n;
        const FileRef* ref = refAt(row);
        if (ref && StartsWithNoCase(ref->name, text))
            return row;
    }
    return -1;
}

} // namespace tavrin
