// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/custom_format.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>

#include "platform/file_ops.h"
#include "platform/path.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {

namespace {

const char* const kTaggingError = "Error in custom format tagging";
const char* const kRenamingError = "Error in Renaming";
constexpr size_t kMaxNameBytes = 239;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void trimRight(std::string& s) {
    while (!s.empty() && isBlank(s.back()))
        s.pop_back();
}

void trimLeft(std::string& s) {
    size_t n = 0;
    while (n < s.size() && isBlank(s[n]))
        ++n;
    s.erase(0, n);
}

// The integer value of a text's leading number: leading white space and one sign allowed,
// 0 when there is no digit; clamped to the int range.
int leadingNumber(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Clamping after each digit keeps n at or below INT_MAX, so the next step fits in a long
        // long however many digits follow. "7/12" stops at the slash and gives 7.
        n = n * 10 + (s[i] - '0');
        if (n > INT_MAX)
            n = INT_MAX;
    }
    return int(negative ? -n : n);
}

// The first `max` bytes of a UTF-8 text, never cutting a character in two.
std::string cutBytes(const std::string& s, size_t max) {
    if (s.size() <= max)
        return s;
    // s[n] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut falls
    // inside a character, so it moves back: with max 239 and a three-byte character starting at
    // byte 238, n goes from 239 to 238 and the whole character is dropped.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

} // namespace

std::string StripIllegalCharacters(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 1 && u <= 31)
            continue;
        if (std::string_view(kFileNameIllegal).find(c) != std::string_view::npos)
            continue;
        out += c;
    }
    trimRight(out);
    trimLeft(out);
    return out;
}

namespace {
// Leading dots would hide the name (and "." or ".." would name another folder); blanks
// uncovered by dropping them go too.
size_t leadingDotsAndBlanks(const std::string& s, size_t end) {
    size_t n = 0;
    while (n < end && (s[n] == '.' || isBlank(s[n])))
        ++n;
    return n;
}
} // namespace

std::string HarmlessFileName(const std::string& name) {
    std::string out = StripIllegalCharacters(name);
    // The last four bytes are taken for ".mp3", so the scan for dots stops in front of them.
    // "..mp3" has a stem of 1 and one leading dot, so nothing is left of the name and the result
    // is empty; a name of four bytes or fewer ends the same way.
    const size_t stem = out.size() >= 4 ? out.size() - 4 : 0; // the extension stays
    const size_t lead = leadingDotsAndBlanks(out, stem);
    if (lead == stem)
        return {};
    out.erase(0, lead);
    return out;
}

std::string HarmlessFolderName(const std::string& name) {
    std::string out = StripIllegalCharacters(name);
    out.erase(0, leadingDotsAndBlanks(out, out.size()));
    return out;
}

void EnsureFolder(const std::string& path) {
    MakeFolders(path, 0777); // a failure shows in the move that follows
}

CCustomFormat::CCustomFormat(Notifier& notifier) : notifier_(notifier) {}

// ---- Splitting names -------------------------------------------------------------------------

void CCustomFormat::MatchName(std::string s, const CFormatPattern& p,
                              std::vector<std::string>& out) {
    out.clear();
    if (!p.prefix.empty()) {
        if (s.compare(0, p.prefix.size(), p.prefix) != 0)
            return;
        s.erase(0, p.prefix.size());
    }
    if (!p.suffix.empty()) {
        // The size test must come first: without it the subtraction could wrap around and compare
        // would throw on a position past the end.
        if (s.size() < p.suffix.size() ||
            s.compare(s.size() - p.suffix.size(), p.suffix.size(), p.suffix) != 0)
            return;
        s.erase(s.size() - p.suffix.size());
    }
    if (p.placeholders.empty())
        return;
    for (const std::string& sep : p.separators) {
        // Each separator is taken at its first occurrence, and the last placeholder gets all that
        // remains. With two placeholders and the separator " - ", "A - B - C" gives "A" and "B -
        // C". A missing separator drops the tokens found so far, so a text fits completely or not
        // at all.
        size_t at = s.find(sep);
        if (at == std::string::npos || sep.empty()) {
            out.clear();
            break;
        }
        std::string token = s.substr(0, at);
        trimRight(token);
        out.push_back(token);
        s.erase(0, at + sep.size());
        trimLeft(s);
    }
    // With two or more placeholders an empty list means a separator was missing, so the rest is
    // not kept. A lone placeholder takes the whole text, even an empty one.
    if (!out.empty() || p.placeholders.size() == 1)
        out.push_back(s);
}

void CCustomFormat::SplitFileName(const std::string& name) {
    MatchName(name, nameFormat, nameTokens);
}

void CCustomFormat::ApplyTokensV1(const std::string& path, const CFormatPattern& p) {
    size_t n = std::min(nameTokens.size(), p.placeholders.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string& token = nameTokens[i];
        switch (PlaceholderCodeOf(p.placeholders[i])) {
        case phIgnore:
            break;
        case phArtist:
            CId3v1File::WriteArtist(path, token);
            break;
        case phTitle:
            CId3v1File::WriteTitle(path, token);
            break;
        case phAlbum:
            CId3v1File::WriteAlbum(path, token);
            break;
        case phYear:
            CId3v1File::WriteYear(path, token);
            break;
        case phComment:
            CId3v1File::WriteComment(path, token);
            break;
        case phTrack:
            if (int track = leadingNumber(token); track != 0)
                CId3v1File::WriteTrack(path, track);
            break;
        default:
            if (const TagFieldInfo* row =
                    FieldOfPlaceholderCode(PlaceholderCodeOf(p.placeholders[i]));
                row && !row->v1)
                break; // ID3v1.1 has no slot for it
            notifier_.notify(kTaggingError, NoticeKind::plain);
            break;
        }
    }
}

void CCustomFormat::ApplyTokensV2(const std::string& path, const CFormatPattern& p) {
    MakeWritable(path);
    Id3v2Changes changes;
    size_t n = std::min(nameTokens.size(), p.placeholders.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string& token = nameTokens[i];
        const int code = PlaceholderCodeOf(p.placeholders[i]);
        if (code == phIgnore)
            continue;
        if (const TagFieldInfo* row = FieldOfPlaceholderCode(code);
            row && row->field != TagField::genre)
            changes.addField(row->field, token);
        else
            notifier_.notify(kTaggingError, NoticeKind::plain);
    }
    if (!changes.empty())
        ApplyId3v2Changes(path, changes);
}

void CCustomFormat::SplitFolders(const std::string& path) {
    folderTokens.clear();
    levelOffset_ = 0;
    size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos)
        return;
    if (dirFormat.root == kCurrentFolderRoot) {
        // The folders directly above the file, as many as there are levels.
        std::string d = path.substr(0, lastSlash);
        const size_t levels = dirFormat.levels.size();
        while (folderTokens.size() < levels) {
            size_t slash = d.rfind('/');
            if (slash == std::string::npos)
                break;
            std::string token = d.substr(slash + 1);
            d.erase(slash);
            trimRight(token);
            if (token.empty() && d.empty())
                break; // the file system's root folder has no name
            folderTokens.insert(folderTokens.begin(), token);
        }
        // With fewer folders than levels the outermost levels are left out: four levels over the
        // three folders of "/music/A/B/x.mp3" give an offset of 1, so "music" meets the second
        // level.
        levelOffset_ = levels - folderTokens.size();
        return;
    }
    std::string r = dirFormat.root;
    while (!r.empty() && r.back() == '/')
        r.pop_back();
    if (path.compare(0, r.size(), r) != 0)
        return;
    std::string copy = path.substr(r.size());
    size_t last = copy.rfind('/');
    if (last == std::string::npos)
        return;
    std::string d = copy.substr(0, last);
    size_t slash;
    // d still begins with the slash that followed the root, so the loop ends once d is empty. With
    // the root "/music/" and the path "/music/A/B/x.mp3", d is "/A/B", then "/A", then empty, and
    // the tokens are "A" and "B".
    while ((slash = d.rfind('/')) != std::string::npos) {
        std::string token = d.substr(slash + 1);
        trimRight(token);
        folderTokens.insert(folderTokens.begin(), token);
        d.erase(slash);
        trimLeft(d);
    }
}

void CCustomFormat::TagFoldersV1(const std::string& path) {
    levelsMatched = 0;
    // Folders deeper than the last level are ignored. A literal level has no placeholders: it is
    // not compared with the folder's name, writes nothing and does not count as matched.
    for (size_t i = 0; i < folderTokens.size() && levelOffset_ + i < dirFormat.levels.size(); ++i) {
        const CFormatPattern& level = dirFormat.levels[levelOffset_ + i];
        MatchName(folderTokens[i], level, nameTokens);
        if (!nameTokens.empty())
            ++levelsMatched;
        ApplyTokensV1(path, level);
    }
}

void CCustomFormat::TagFoldersV2(const std::string& path) {
    levelsMatched = 0;
    // Levels are written one after another from the outermost in, so where two name the same field
    // the innermost non-empty token stays.
    for (size_t i = 0; i < folderTokens.size() && levelOffset_ + i < dirFormat.levels.size(); ++i) {
        const CFormatPattern& level = dirFormat.levels[levelOffset_ + i];
        MatchName(folderTokens[i], level, nameTokens);
        if (!nameTokens.empty())
            ++levelsMatched;
        ApplyTokensV2(path, level);
    }
}

// ---- Rendering names -------------------------------------------------------------------------

namespace {
// The texts a name is made of, white space cut at their right ends.
CCustomFormat::RenderFields renderFieldsV2(const Id3v2Fields& f) {
    CCustomFormat::RenderFields r{f.artist,  f.title, f.album, f.year,
                                  f.comment, f.genre, f.track, {}};
    for (TagField field : ExtraFields())
        r.more[ExtraSlot(field)] = FieldText(f, field);
    // A name shows the disc's number: "1" of "1/2" (a '/' cannot be part of a name).
    std::string& disc = r.more[ExtraSlot(TagField::disc)];
    disc = disc.substr(0, disc.find('/'));
    for (std::string* t : {&r.artist, &r.title, &r.album, &r.year, &r.comment, &r.track})
        trimRight(*t);
    for (std::string& t : r.more)
        trimRight(t);
    return r;
}
} // namespace

std::string CCustomFormat::render(const CFormatPattern& p, const RenderFields& f, bool v2,
                                  bool level, bool z, const std::string& z1,
                                  const std::string& z2) {
    std::string out;
    for (size_t i = 0; i < p.placeholders.size(); ++i) {
        const std::string& sep = i < p.separators.size() ? p.separators[i] : std::string();
        // A separator is added only together with the field in front of it, so an empty field
        // leaves no gap: with " - " between artist and title and no artist, the result is just the
        // title.
        auto add = [&](const std::string& field) {
            if (!field.empty())
                out += field + sep;
        };
        switch (PlaceholderCodeOf(p.placeholders[i])) {
        case phIgnore:
            break;
        case phArtist:
            add(f.artist);
            break;
        case phTitle:
            add(f.title);
            break;
        case phAlbum:
            add(f.album);
            break;
        case phYear:
            add(f.year);
            break;
        case phComment:
            add(f.comment);
            break;
        case phTrack:
            // An ID3v1.1 track of 0 counts as absent. The number's size chooses the zeros: with z1
            // "0", track 7 becomes "07"; z2 serves 10 to 99, and from 100 on nothing is added.
            if (!v2) {
                int n = leadingNumber(f.track);
                if (n != 0) {
                    std::string t = f.track;
                    if (z)
                        t = (n < 10 ? z1 : n < 100 ? z2 : std::string()) + t;
                    out += t + sep;
                }
            } else if (!f.track.empty()) {
                std::string t = f.track;
                // Zero filling rebuilds the text from its number and so drops a total: "7/12" with
                // z1 "0" gives "07". Without it the text stays "7/12".
                if (z) {
                    int n = leadingNumber(f.track);
                    t = std::to_string(n);
                    t = (n < 10 ? z1 : n < 100 ? z2 : std::string()) + t;
                }
                out += t + sep;
            }
            break;
        case phGenre:
            // Genre renders only in folder levels from ID3v1.1. Elsewhere the notice is shown and
            // the rest of the name is still built without it.
            if (level && !v2) {
                add(f.genre);
                break;
            }
            notifier_.notify(kRenamingError, NoticeKind::plain);
            break;
        default:
            if (const TagFieldInfo* row =
                    FieldOfPlaceholderCode(PlaceholderCodeOf(p.placeholders[i]));
                row && IsExtraField(row->field)) {
                add(f.more[ExtraSlot(row->field)]); // empty on the ID3v1.1 list
                break;
            }
            notifier_.notify(kRenamingError, NoticeKind::plain);
            break;
        }
    }
    // Prefix and suffix alone make no name, so a pattern with no filled field gives an empty
    // result.
    if (out.empty())
        return {};
    // The cut comes before the extension is added, so ".mp3" is never lost and a file name has at
    // most 239 + 4 = 243 bytes. The trim follows the cut because cutting can leave a blank at the
    // end.
    out = cutBytes(p.prefix + out + p.suffix, kMaxNameBytes);
    trimRight(out);
    if (!level)
        out += ".mp3";
    return out;
}

std::string CCustomFormat::RenderFileNameV1(Id3v1Fields f, bool z, const std::string& z1,
                                            const std::string& z2) {
    if (f.noTag)
        return {};
    // The values go in by position, so their order must match the members of RenderFields. The
    // result can still hold tag characters that no name may hold; HarmlessFileName is a separate
    // step.
    RenderFields r{f.artist, f.title, f.album, f.year, f.comment, f.genre, f.track, {}};
    trimRight(r.artist), trimRight(r.title), trimRight(r.album), trimRight(r.year),
        trimRight(r.comment);
    return render(nameFormat, r, false, false, z, z1, z2);
}

std::string CCustomFormat::RenderFileNameV2(Id3v2Fields f, bool z, const std::string& z1,
                                            const std::string& z2) {
    if (f.noTag)
        return {};
    RenderFields r = renderFieldsV2(f);
    return render(nameFormat, r, true, false, z, z1, z2);
}

std::string CCustomFormat::RenderLevelV1(const CFormatPattern& level, Id3v1Fields f, bool z,
                                         const std::string& z1, const std::string& z2) {
    // A literal level needs no tag, so it is tested before noTag and comes out even for an
    // untagged file. Only rendered text passes through HarmlessFolderName.
    if (!level.literal.empty())
        return level.literal;
    if (f.noTag)
        return {};
    RenderFields r{f.artist, f.title, f.album, f.year, f.comment, f.genre, f.track, {}};
    trimRight(r.artist), trimRight(r.title), trimRight(r.album), trimRight(r.year),
        trimRight(r.comment);
    return HarmlessFolderName(render(level, r, false, true, z, z1, z2));
}

std::string CCustomFormat::RenderLevelV2(const CFormatPattern& level, Id3v2Fields f, bool z,
                                         const std::string& z1, const std::string& z2) {
    if (!level.literal.empty())
        return level.literal;
    if (f.noTag)
        return {};
    RenderFields r = renderFieldsV2(f);
    return HarmlessFolderName(render(level, r, true, true, z, z1, z2));
}

namespace {
void rootParts(std::vector<std::string>& list, const CDirectoryFormat& d,
               const std::string& filePath) {
    list.clear();
    if (d.root == kCurrentFolderRoot) {
        size_t slash = filePath.rfind('/');
        list.push_back(slash == std::string::npos ? std::string("./")
                                                  : filePath.substr(0, slash + 1));
        return;
    }
    std::string r = d.root;
    while (!r.empty() && r.back() == '/')
        r.pop_back();
    size_t start = 0;
    for (;;) {
        // An absolute root starts with an empty part, which stands for the leading slash:
        // "/music/" gives "" and "music", and "/" gives one empty part.
        size_t slash = r.find('/', start);
        list.push_back(
            r.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
}
} // namespace

void CCustomFormat::BuildFolderListV1(std::vector<std::string>& list, const CDirectoryFormat& d,
                                      const Id3v1Fields& f, const std::string& filePath, bool z,
                                      const std::string& z1, const std::string& z2) {
    rootParts(list, d, filePath);
    // A level that renders to nothing is still added as an empty entry, so the entries after the
    // root match d.levels one to one.
    for (const CFormatPattern& level : d.levels)
        list.push_back(RenderLevelV1(level, f, z, z1, z2));
}

void CCustomFormat::BuildFolderListV2(std::vector<std::string>& list, const CDirectoryFormat& d,
                                      const Id3v2Fields& f, const std::string& filePath, bool z,
                                      const std::string& z1, const std::string& z2) {
    rootParts(list, d, filePath);
    for (const CFormatPattern& level : d.levels)
        list.push_back(RenderLevelV2(level, f, z, z1, z2));
}

} // namespace tavrin
