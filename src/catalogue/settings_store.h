// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every persistent setting of Tavrin, held in one plain struct, read from and written to the
// settings file ("setup.ini", see DefaultSettingsPath). Field names follow the keys.
//
// Colours are stored in the struct as 0x00BBGGRR (red in the low byte), the form the
// settings file holds in hexadecimal: use ColourRed/ColourGreen/ColourBlue/MakeColour.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/notifier.h"

namespace tavrin {

class IniFile;

inline constexpr const char* kDefaultFilenameFormat = "<Artist> - <Title>";
inline constexpr const char* kDefaultDirectoryFormat = "<Current Folder>/<Artist>/<Album>/";
// The symbol characters after which case correction capitalises (41 characters).
inline constexpr const char* kDefaultCaseSymbols = "()[]{}0123456789.~`!@#$%^&*-_+=|\\:;\"<>,?/";
inline constexpr const char* kDefaultPrefixWords = "Mc,O',N',3D";
inline constexpr const char* kDefaultUpperWords = "DJ,MC,ABBA,MLTR,TLC,LL,II,UB40";
inline constexpr const char* kDefaultLowerWords = "and,aka,vs,feat";

constexpr uint32_t MakeColour(int r, int g, int b) {
    return uint32_t(r & 0xff) | (uint32_t(g & 0xff) << 8) | (uint32_t(b & 0xff) << 16);
}
constexpr int ColourRed(uint32_t c) {
    return int(c & 0xff);
}
constexpr int ColourGreen(uint32_t c) {
    return int((c >> 8) & 0xff);
}
constexpr int ColourBlue(uint32_t c) {
    return int((c >> 16) & 0xff);
}

// Which fields of a tag edit box are ticked (a ticked box also enables its field).
struct TagBoxTicks {
    int title = 1, artist = 1, album = 1, year = 1, comment = 1, genre = 1, track = 1;
    bool operator==(const TagBoxTicks&) const = default;
};

// Placement of the main window ([Version 1.2]); -1 = not stored.
struct WindowPlacement {
    int flags = -1, showCmd = -1, x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    // Applied only when all six values are stored (none is -1).
    bool valid() const {
        return flags != -1 && showCmd != -1 && x1 != -1 && y1 != -1 && x2 != -1 && y2 != -1;
    }
    bool operator==(const WindowPlacement&) const = default;
};

// Export columns 0..21 of the ID3v1.1 list and 0..23 of the ID3v2.x list (all but Status).
std::vector<int> DefaultExportColumns(bool v2);

struct Settings {
    // [OpenDlg]
    std::string initialPath;    // "InitialPath": the working folder (default: the home folder)
    int recurse = 1;            // "Recursesubdir" (music lives in Artist/Album folders)
    int filterIndex = 1;        // "nFilterIndex"
    std::string initialPicPath; // "InitialPicPath" (default: the home folder)

    // [CurrentTab]
    int nTab = 1; // "nTab": 0 ID3v1.1, 1 ID3v2.x (the default: the tag players read), 2 Lyrics,
                  // 3 Picture

    // [Version 1.2]
    WindowPlacement placement;
    int lowerHeight = -1; // "LowerHeight": the height of the area under the list's splitter, in
                          // pixels; -1 = its designed height

    // [CustomFormat]
    int cfChk = 0;                                           // "CFChk"
    std::string filenameFormat = kDefaultFilenameFormat;     // "FilenameFormat" (the active one)
    std::vector<std::string> ffList{kDefaultFilenameFormat}; // "FFlistcount" + "FF%d"
    int ffSelection = 0; // entry of ffList equal to filenameFormat (letter case ignored), -1 none
    int bUseLZero = 0;   // "bUseLZero"
    std::string leadzero1 = "0";                              // "leadzero1" (at most 3 characters)
    std::string leadzero2 = "0";                              // "leadzero2" (at most 3 characters)
    int bappendbit = 0;                                       // "bappendbit"
    int bappendmode = 0;                                      // "bappendmode"
    int dfChk = 0;                                            // "DFChk"
    std::string dirFormat = kDefaultDirectoryFormat;          // "DirFormat" (the active one)
    std::vector<std::string> dfList{kDefaultDirectoryFormat}; // "DFlistcount" + "DF%d"
    int dfSelection = 0;

    // [TagBoxes]: "Artist1" ... "Track1", "Artist2" ... "Track2"
    TagBoxTicks tagBox1, tagBox2;

    // [Preferences]
    int bTime = 0;     // "bTime": keep the modification time of changed files
    int bAutoLoad = 0; // "bAutoLoad"
    int bMp3Only = 0;  // "bMp3Only": a load lists MP3 files only (not FLAC, Ogg, MP4, WAV, AIFF)
    std::string casesymbols = kDefaultCaseSymbols;
    std::string prefixwords = kDefaultPrefixWords;
    std::string upperwords = kDefaultUpperWords;
    std::string lowerwords = kDefaultLowerWords;
    uint32_t crv1FClr = 0x00fff5e7;        // even rows of the ID3v1.1 list
    uint32_t crv1FTxtClr = 0x0;            // their text
    uint32_t crv1NoTagClr = 0x00e8e8e8;    // rows of files without an ID3v1 tag
    uint32_t crv1NoTagTxtClr = 0x005063af; // their text
    uint32_t crv2FClr = 0x00fff5e7;
    uint32_t crv2FTxtClr = 0x0;
    uint32_t crv2NoTagClr = 0x00e8e8e8;
    uint32_t crv2NoTagTxtClr = 0x005063af;
    std::vector<int> id3v1Export = DefaultExportColumns(false); // "ID3v1Export" + "ID3v1nExport"
    int bpromptID3v1 = 1;
    std::vector<int> id3v2Export = DefaultExportColumns(true); // "ID3v2Export" + "ID3v2nExport"
    int bpromptID3v2 = 1;
    int bpromptcopy = 1;
    // "arCopyTag": title, artist, album, year, comment, genre, track.
    std::array<int, 7> arCopyTag{1, 1, 1, 1, 1, 1, 1};
    std::string id3v1CodePage = "WINDOWS-1252"; // "ID3v1CodePage": any iconv name
    int id3v2Version = 3;                       // "ID3v2Version": 3 or 4, for new tags
    // "bAlsoWriteV1": a write of ID3v2.x fields writes the same classic fields into the
    // ID3v1.1 trailer too, as far as the ID3v1 code page holds them (0: off).
    int bAlsoWriteV1 = 0;
    // The undo journal: "bJournal" 0 records nothing; it keeps the newest "JournalBatches"
    // batches (at least 1) and drops the oldest while it holds more than "JournalMaxMiB" MiB.
    int bJournal = 1;
    int journalBatches = 100;
    int journalMaxMiB = 512;
    // The preview before a batch, per operation: "bPreviewRename" (Rename File with formats),
    // "bPreviewTagFromNames" (Write Tags with a format ticked), "bPreviewCleanFilenames",
    // "bPreviewCorrectCase", "bPreviewConvert" (Convert ID3v2 to 2.3 / 2.4),
    // "bPreviewRemoveNonId3" (Remove All Non-ID3 Tags), "bPreviewRemoveExtraV2" (Remove Extra
    // ID3v2 Tags).
    int bPreviewRename = 1;
    int bPreviewTagFromNames = 1;
    int bPreviewCleanFilenames = 0;
    int bPreviewCorrectCase = 1;
    int bPreviewConvert = 1;
    int bPreviewRemoveNonId3 = 1;
    int bPreviewRemoveExtraV2 = 1;
    int bPreviewCopyToV1 = 1; // "bPreviewCopyToV1": Copy ID3v1.1 <---- ID3v2.x

    // [About]
    std::string makerUrl = "https://tavrin.example.org/"; // "MakerUrl"

    // [ID3v1ColOrder] "ColOrder", [ID3v1ColWidth] "ColWidth", the same for ID3v2: empty when
    // not stored (or not valid for the list); an order is a permutation of the column
    // indices, widths are one per column.
    std::vector<int> v1ColOrder, v1ColWidth, v2ColOrder, v2ColWidth;

    // [Recent] "Path1".."Path10": the folders and files loaded last (File > Open Recent),
    // newest first, each once.
    std::vector<std::string> recentPaths;
};

// The most recent paths File > Open Recent keeps.
constexpr size_t kMaxRecentPaths = 10;
// Puts `path` first in `recent` (removing an older entry of it) and keeps kMaxRecentPaths;
// a path holding a line end is not kept.
void RememberRecentPath(std::vector<std::string>& recent, const std::string& path);

// Checks a stored format text; reports its faults through the notifier and returns false
// when it is not valid. (The format layer supplies the real checks: FormatSettingsChecks().)
struct FormatChecks {
    std::function<bool(const std::string&, Notifier&)> filename;
    std::function<bool(const std::string&, Notifier&)> directory;
};

// The settings file of a program in `programFolder`: "setup.ini" in that folder when the file
// exists there (a portable install); otherwise $XDG_CONFIG_HOME/tavrin/setup.ini, where an
// unset or relative XDG_CONFIG_HOME means ~/.config. A writable program folder alone (a
// per-user install, a build tree) does not make it the settings folder.
std::string SettingsPathFor(const std::string& programFolder);
// SettingsPathFor the folder of the running executable.
std::string DefaultSettingsPath();

// Reads every setting from the file (a missing file or key gives the defaults; malformed
// values give what their parsing rules give). The format texts are validated with `checks`
// (when set): an invalid active format is replaced by the default, invalid list entries are
// dropped, each with its messages through `notifier`.
void loadSettings(const std::string& iniPath, Settings& s, Notifier& notifier,
                  const FormatChecks& checks = {});
void loadSettings(const IniFile& ini, Settings& s, Notifier& notifier,
                  const FormatChecks& checks = {});

// Writes the settings into the file, keeping its other lines, as one step (the previous file
// stays intact when the write fails). Creates the file's folder when missing. Throws FileError.
void saveSettings(const std::string& iniPath, const Settings& s);
void saveSettings(IniFile& ini, const Settings& s);

// Value encodings of the settings file.
std::string FormatColour(uint32_t colour);            // 0x00fff5e7 -> "fff5e7", 0 -> "0"
uint32_t ParseColour(const std::string& text);        // hexadecimal; not hexadecimal -> 0
std::string FormatIntList(const std::vector<int>& v); // {0,1,2} -> "0,1,2,"
// Reads `count` items (count < 0: as many as there are); false when the text runs out early.
bool ParseIntList(const std::string& text, int count, std::vector<int>& out);

} // namespace tavrin
