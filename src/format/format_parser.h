// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The custom format language. A filename format describes a file name without its extension
// ("<Artist> - <Title>"); a directory format describes a folder path level by level
// ("<Current Folder>/<Artist>/<Album>/"). Placeholders stand for tag fields; the text between
// two placeholders is a separator and must not be empty.
//
// Directory formats separate their levels with '/'; a '\' typed in a directory format is read
// as '/'. Their root is either an absolute folder (starting with '/', or with a drive letter
// and ':') ending in '/', or the marker "<Current Folder>/": the folder the file is in.
#include <map>
#include <string>
#include <vector>

#include "platform/notifier.h"

namespace tavrin {

// Placeholder codes.
enum PlaceholderCode : int {
    phIgnore = 0,
    phArtist = 1,
    phTitle = 2,
    phAlbum = 3,
    phYear = 4,
    phComment = 5,
    phTrack = 6,
    phGenre = 7,
    // 8 and on: the added ID3v2 fields (tags/tag_fields.h gives each its code).
};

inline constexpr const char* kCurrentFolderRoot = "<Current Folder>/";

// The placeholder table: placeholder text -> decimal text of its code. Keys match exactly and
// case-sensitively.
const std::map<std::string, std::string>& PlaceholderTable();
// The code of a placeholder, -1 when the text is not one.
int PlaceholderCodeOf(const std::string& placeholder);

// The hint an invalid format's message ends with when a placeholder is at fault.
inline constexpr const char* kPlaceholderHint =
    "Placeholders are written with a capital first letter between \"<\" and \">\": <Artist>, "
    "<Title>, <Album>, <Year>, <Comment>, <Track>, <Genre> and <Ignore>.";

// The one message of an invalid format: "Invalid Format \"FORMAT\": " + what is wrong.
std::string InvalidFormatMessage(const std::string& format, const std::string& fault);

// The character sets no name may contain (checked in separators and leading paths).
inline constexpr const char* kFileNameIllegal = "\\/:*?<>|\"";
inline constexpr const char* kFolderIllegal = "/:*?<>|\"";

// One parsed filename format, or one level of a directory format.
struct CFormatPattern {
    std::string literal; // the whole text of a directory level without '<' and '>'
    std::vector<std::string> placeholders;
    std::vector<std::string> separators; // separator i stands between placeholders i and i+1
    std::string suffix;
    std::string prefix;
    bool operator==(const CFormatPattern&) const = default;
};

struct CDirectoryFormat {
    std::vector<CFormatPattern> levels; // the outermost folder first
    std::string root;                   // an absolute folder ending in '/', or kCurrentFolderRoot
    bool operator==(const CDirectoryFormat&) const = default;
};

// Parses a filename format. A fault is reported through the notifier (error kind) as one
// message that names the wrong part of the format; the caller only sees false.
class CFormatParser {
  public:
    CFormatParser(std::string text, Notifier& notifier);
    bool Parse();
    // Parse without a message: on failure `fault` says what is wrong.
    bool ParsePattern();
    bool CheckSeparator(const std::string& text);
    bool IsPlaceholder(const std::string& text) const;
    // What is wrong with a separator, prefix or suffix ("" when nothing); `what` names it.
    static std::string SeparatorFault(const std::string& text, const std::string& what);

    std::string source;
    CFormatPattern result;
    std::string fault;

  private:
    Notifier& notifier_;
    const std::map<std::string, std::string>& table_;
};

// Parses a directory format (levels with placeholders are parsed as filename formats).
class CDirectoryFormatParser {
  public:
    CDirectoryFormatParser(std::string text, Notifier& notifier);
    bool Parse();
    bool CheckLeadingPath(const std::string& text);
    // What is wrong with the folder before the first placeholder ("" when nothing).
    static std::string LeadingPathFault(const std::string& text);

    std::string source;
    CDirectoryFormat result;

  private:
    Notifier& notifier_;
};

// Whole-text checks for stored formats (the settings store's FormatChecks use these).
bool IsValidFilenameFormat(const std::string& text, Notifier& notifier);
bool IsValidDirectoryFormat(const std::string& text, Notifier& notifier);

} // namespace tavrin
