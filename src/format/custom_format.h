// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The custom-format engine: splits file and folder names into tag fields by the current
// formats and writes them into a file's tags, and renders new file and folder names from tag
// fields. One engine serves one batch command.
#include <array>
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "format/format_parser.h"
#include "platform/notifier.h"
#include "tags/tag_fields.h"

namespace tavrin {

// The renaming options ([CustomFormat] "bUseLZero", "leadzero1", "leadzero2", "bappendbit",
// "bappendmode").
struct RenameOptions {
    bool useLeadingZeros = false;
    std::string zeros1to9 = "0";   // put in front of tracks 1..9
    std::string zeros10to99 = "0"; // put in front of tracks 10..99
    bool appendBitrate = false;    // " - 128 kbps" before the extension
    bool appendMode = false;       // " - Joint Stereo" before the extension
};

class CCustomFormat {
  public:
    explicit CCustomFormat(Notifier& notifier);

    CDirectoryFormat dirFormat;
    CFormatPattern nameFormat;
    std::vector<std::string> folderTokens;
    std::vector<std::string> nameTokens;

    // Splits `s` by the pattern: one token per placeholder, or `out` empty when the text does
    // not fit (prefix, suffix or a separator missing).
    static void MatchName(std::string s, const CFormatPattern& p, std::vector<std::string>& out);
    // MatchName(name without extension, nameFormat, nameTokens).
    void SplitFileName(const std::string& name);

    // Writes nameTokens into the file's ID3v1.1 trailer (which must exist), token i by
    // placeholder i. "<Genre>" (and any unknown code) shows "Error in custom format tagging"
    // and writes nothing for that placeholder. A track is written when its leading number
    // is not 0.
    void ApplyTokensV1(const std::string& path, const CFormatPattern& p);
    // The same into the ID3v2 tag, all fields with one write; an empty token changes nothing;
    // a track token is written as it is ("7/12").
    void ApplyTokensV2(const std::string& path, const CFormatPattern& p);
    void TagFileNameV1(const std::string& path) { ApplyTokensV1(path, nameFormat); }
    void TagFileNameV2(const std::string& path) { ApplyTokensV2(path, nameFormat); }

    // Fills folderTokens with the folder names of `path` that the levels of dirFormat match.
    // An absolute root: the folders below the root, outermost first (the path must begin with
    // the root). The root "<Current Folder>/": the folders directly above the file, the last
    // level matching the file's own folder; with more levels than folders the outermost
    // levels get nothing.
    void SplitFolders(const std::string& path);
    // Matches folder token i with its level and writes the tokens, level by level;
    // levelsMatched counts the levels whose folder fitted.
    void TagFoldersV1(const std::string& path);
    void TagFoldersV2(const std::string& path);
    int levelsMatched = 0;

    // New file name ("... .mp3") from the fields by nameFormat, or "" (no tag, or every field
    // empty). Names are cut to 239 bytes (never inside a character).
    std::string RenderFileNameV1(Id3v1Fields f, bool z, const std::string& z1,
                                 const std::string& z2);
    std::string RenderFileNameV2(Id3v2Fields f, bool z, const std::string& z1,
                                 const std::string& z2);
    // One folder name from a level: a literal level gives its text; a placeholder level is
    // rendered from the fields and then made one harmless folder name (HarmlessFolderName:
    // no character a name may not hold, no control character, no leading dot; "." and ".."
    // give ""). "" when nothing renders.
    std::string RenderLevelV1(const CFormatPattern& level, Id3v1Fields f, bool z,
                              const std::string& z1, const std::string& z2);
    std::string RenderLevelV2(const CFormatPattern& level, Id3v2Fields f, bool z,
                              const std::string& z1, const std::string& z2);
    // The parts of the new folder path: the root's parts (for "<Current Folder>/" the folder
    // of `filePath`, with its '/'), then one rendered name per level.
    void BuildFolderListV1(std::vector<std::string>& list, const CDirectoryFormat& d,
                           const Id3v1Fields& f, const std::string& filePath, bool z,
                           const std::string& z1, const std::string& z2);
    void BuildFolderListV2(std::vector<std::string>& list, const CDirectoryFormat& d,
                           const Id3v2Fields& f, const std::string& filePath, bool z,
                           const std::string& z1, const std::string& z2);

    // The texts a name is rendered from.
    struct RenderFields {
        std::string artist, title, album, year, comment, genre, track;
        std::array<std::string, kExtraFieldCount> more; // the added ID3v2 fields (v2 only)
    };

  private:
    Notifier& notifier_;
    size_t levelOffset_ = 0; // first level matched by folderTokens[0]

    std::string render(const CFormatPattern& p, const RenderFields& f, bool v2, bool level, bool z,
                       const std::string& z1, const std::string& z2);
};

// Removes the characters no file name may hold (\ / : * ? < > | ") and every character with
// a code from 1 to 31, then white space at both ends.
std::string StripIllegalCharacters(const std::string& name);

// A file name rendered from tags ("... .mp3") made one plain, visible name of the folder:
// StripIllegalCharacters, then the dots and blanks at the start of the name are dropped
// ("...And Justice for All.mp3" gives "And Justice for All.mp3"). "" when nothing is left
// in front of the extension (a title "..").
std::string HarmlessFileName(const std::string& name);
// The same for a folder level rendered from tags (no extension): "" when nothing is left,
// so "." and ".." add no level.
std::string HarmlessFolderName(const std::string& name);

// Creates the folder (and missing folders above it) when it does not exist. Failures are
// ignored: the move that follows reports them.
void EnsureFolder(const std::string& path);

} // namespace tavrin
