// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

#include "catalogue/track_catalogue.h"
#include "platform/ascii.h"
#include "platform/file_error.h"
#include "platform/ini_file.h"
#include "platform/path.h"

namespace tavrin {

namespace {

// These section names are part of the file format: changing a text here makes the settings already
// stored under it unreachable.
constexpr const char* kOpenDlg = "OpenDlg";
constexpr const char* kCurrentTab = "CurrentTab";
// Holds the window placement and LowerHeight, whatever the text suggests.
constexpr const char* kPlacement = "Version 1.2";
constexpr const char* kCustomFormat = "CustomFormat";
constexpr const char* kTagBoxes = "TagBoxes";
constexpr const char* kPreferences = "Preferences";
constexpr const char* kAbout = "About";

// A stored list count beyond this is not believed (a damaged file must not stall the start).
constexpr int kMaxListEntries = 4096;

// Tries a non-empty HOME first, then the user's passwd entry, then "/". The result is a copy
// because getpwuid returns static storage that a later call may overwrite.
std::string homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

// The first `n` characters of a UTF-8 text.
std::string firstChars(const std::string& s, size_t n) {
    // Each round takes one byte and then the continuation bytes (10xxxxxx) behind it, so a
    // character is not split: for "é0x" and n = 2 the cut is after 3 bytes. A shorter text is
    // returned whole.
    size_t i = 0, chars = 0;
    while (i < s.size() && chars < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        ++chars;
    }
    return s.substr(0, i);
}

// The integer is handed on as read, without being narrowed to 0 or 1.
int flag(const IniFile& ini, const char* section, const std::string& key, int def) {
    return ini.readInt(section, key, def);
}

// The default applies only when the key is absent. A stored text that ParseColour cannot read
// gives 0 instead.
uint32_t readColour(const IniFile& ini, const char* key, uint32_t def) {
    auto v = ini.value(kPreferences, key);
    return v ? ParseColour(*v) : def;
}

// One format list of [CustomFormat]: active text, list, selection.
void loadFormatList(const IniFile& ini, const char* activeKey, const char* countKey,
                    const char* entryPrefix, const char* defaultText,
                    const std::function<bool(const std::string&, Notifier&)>& check,
                    Notifier& notifier, std::string& active, std::vector<std::string>& list,
                    int& selection) {
    auto valid = [&](const std::string& text) { return !check || check(text, notifier); };
    active = ini.readString(kCustomFormat, activeKey);
    if (active.empty() || !valid(active))
        active = defaultText;

    list.clear();
    int count = ini.readInt(kCustomFormat, countKey, -1);
    if (count == -1) {
        list.push_back(defaultText);
    } else {
        if (count > kMaxListEntries)
            count = kMaxListEntries;
        for (int n = 0; n < count; ++n) {
            std::string key = entryPrefix + std::to_string(n);
            if (!ini.hasKey(kCustomFormat, key))
                continue;
            std::string text = ini.readString(kCustomFormat, key);
            if (valid(text))
                list.push_back(text);
        }
    }
    selection = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (EqualsIgnoringAsciiCase(list[i], active)) {
            selection = int(i);
            break;
        }
}

// On entry `list` must already hold the default: it is replaced only when the stored list passes
// every test. Keys are built from the prefix, such as "ID3v1Export", "ID3v1nExport" and
// "bpromptID3v1".
void loadExportList(const IniFile& ini, const std::string& prefix, int columns,
                    std::vector<int>& list, int& prompt) {
    std::string text = ini.readString(kPreferences, prefix + "Export");
    int count = ini.readInt(kPreferences, prefix + "nExport", 0);
    // Read before the early returns, so the prompt setting counts even when the column list is
    // refused.
    prompt = ini.readInt(kPreferences, "bprompt" + prefix, 1);
    if (text.empty() || count <= 0)
        return;
    std::vector<int> items;
    // Fails when the text holds fewer than `count` numbers; further numbers are ignored, so
    // "3,1,2," with count 2 gives 3 and 1.
    if (!ParseIntList(text, count, items))
        return;
    for (int c : items)
        if (c < 0 || c >= columns)
            return; // a column that does not exist keeps the default list
    list = std::move(items);
}

// A stored list as an earlier version wrote it (before the list had its later columns: one
// of the `earlier` lengths) gets the later columns appended: in order at the end, with width 0
// (hidden).
bool earlierLength(size_t size, std::initializer_list<int> earlier) {
    for (int n : earlier)
        if (int(size) == n)
            return true;
    return false;
}

std::vector<int> readColumnOrder(const IniFile& ini, const char* section, int columns,
                                 std::initializer_list<int> earlier) {
    std::vector<int> v;
    if (!ParseIntList(ini.readString(section, "ColOrder"), -1, v))
        return {};
    if (earlierLength(v.size(), earlier))
        for (int c = int(v.size()); c < columns; ++c)
            v.push_back(c);
    if (int(v.size()) != columns)
        return {};
    std::vector<bool> seen(size_t(columns), false);
    for (int c : v) {
        if (c < 0 || c >= columns || seen[size_t(c)])
            return {};
        seen[size_t(c)] = true;
    }
    return v;
}

std::vector<int> readColumnWidths(const IniFile& ini, const char* section, int columns,
                                  std::initializer_list<int> earlier) {
    std::vector<int> v;
    if (!ParseIntList(ini.readString(section, "ColWidth"), -1, v))
        return {};
    if (earlierLength(v.size(), earlier))
        v.resize(size_t(columns), 0);
    if (int(v.size()) != columns)
        return {};
    for (int w : v)
        if (w < 0)
            return {};
    return v;
}

// The box number is appended to each field name, as in "Artist1" or "Artist2", so both boxes share
// one section. A missing tick counts as set.
void readTagBox(const IniFile& ini, char n, TagBoxTicks& t) {
    auto key = [n](const char* field) { return std::string(field) + n; };
    t.artist = flag(ini, kTagBoxes, key("Artist"), 1);
    t.title = flag(ini, kTagBoxes, key("Title"), 1);
    t.album = flag(ini, kTagBoxes, key("Album"), 1);
    t.year = flag(ini, kTagBoxes, key("Year"), 1);
    t.comment = flag(ini, kTagBoxes, key("Comment"), 1);
    t.genre = flag(ini, kTagBoxes, key("Genre"), 1);
    t.track = flag(ini, kTagBoxes, key("Track"), 1);
}

// Must use the same field names as readTagBox, or a saved tick would not be found again.
void writeTagBox(IniFile& ini, char n, const TagBoxTicks& t) {
    auto key = [n](const char* field) { return std::string(field) + n; };
    ini.writeInt(kTagBoxes, key("Artist"), t.artist);
    ini.writeInt(kTagBoxes, key("Title"), t.title);
    ini.writeInt(kTagBoxes, key("Album"), t.album);
    ini.writeInt(kTagBoxes, key("Year"), t.year);
    ini.writeInt(kTagBoxes, key("Comment"), t.comment);
    ini.writeInt(kTagBoxes, key("Genre"), t.genre);
    ini.writeInt(kTagBoxes, key("Track"), t.track);
}

void writeList(IniFile& ini, const char* countKey, const char* prefix,
               const std::vector<std::string>& list) {
    // The old count has to be read before the next line overwrites it; the removal loop at the end
    // depends on it. Going from 5 entries to 3 removes numbers 3 and 4, and the limit keeps a
    // damaged count from making that loop run long.
    int old = ini.readInt(kCustomFormat, countKey, 0);
    ini.writeInt(kCustomFormat, countKey, int(list.size()));
    for (size_t n = 0; n < list.size(); ++n)
        ini.writeString(kCustomFormat, prefix + std::to_string(n), list[n]);
    // Entries of a longer earlier list would only confuse a reader of the file.
    for (int n = int(list.size()); n < old && n < kMaxListEntries; ++n)
        ini.removeKey(kCustomFormat, prefix + std::to_string(n));
}

} // namespace

// Gives the columns in natural order, 0 to 21 for ID3v1 and 0 to 23 for ID3v2. loadSettings puts
// this in place before it tries the stored export list.
std::vector<int> DefaultExportColumns(bool v2) {
    std::vector<int> v;
    int n = v2 ? 24 : 22;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

std::string FormatColour(uint32_t colour) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Digits come out lowest first and are inserted at the front. The loop runs at least once so
    // that 0 gives "0" and not an empty text; leading zeros are dropped, so 0x00fff5e7 gives
    // "fff5e7".
    do {
        out.insert(out.begin(), digits[colour & 0xf]);
        colour >>= 4;
    } while (colour != 0);
    return out;
}

// Reads bare hexadecimal digits in either case. An empty text, any other character (so also a "0x"
// prefix) or a value above 32 bits gives 0, which cannot be told apart from a stored 0.
uint32_t ParseColour(const std::string& text) {
    if (text.empty())
        return 0;
    uint64_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        v = v * 16 + uint64_t(d);
        // Tested after each digit, so v never exceeds 32 bits before the next multiplication and
        // the 64-bit value cannot overflow. Leading zeros do no harm because the value is limited,
        // not the length.
        if (v > 0xffffffffu)
            return 0;
    }
    return uint32_t(v);
}

// Every number, the last included, is followed by a comma because ParseIntList needs one to end an
// item: {3, 1} gives "3,1,". An empty list gives an empty text.
std::string FormatIntList(const std::vector<int>& v) {
    std::string out;
    for (int i : v) {
        out += std::to_string(i);
        out += ',';
    }
    return out;
}

// With a negative count the whole text must consist of numbers that each end in a comma; otherwise
// reading stops after `count` numbers and the rest is ignored. After a false result `out` may hold
// the numbers read so far.
bool ParseIntList(const std::string& text, int count, std::vector<int>& out) {
    out.clear();
    size_t pos = 0;
    while (count < 0 || int(out.size()) < count) {
        size_t comma = text.find(',', pos);
        // No further comma, or an empty item, ends the reading. With count -1, "1,2," stops at its
        // end and succeeds, while "1,2" stops at the 2 and "1,,2," at the empty item, and both
        // fail. With a fixed count, getting here means too few numbers.
        if (comma == std::string::npos || comma == pos)
            return count < 0 && pos == text.size();
        out.push_back(IniFile::parseInt(std::string_view(text).substr(pos, comma - pos)));
        pos = comma + 1;
    }
    return true;
}

// A setup.ini beside the program takes precedence, but only if it already exists; otherwise the
// path in the user's configuration folder is returned, whether or not that file exists.
std::string SettingsPathFor(const std::string& programFolder) {
    if (!programFolder.empty()) {
        std::error_code ec;
        std::filesystem::path beside = std::filesystem::path(programFolder) / "setup.ini";
        // The error_code form does not throw for a folder that cannot be examined; such a file
        // counts as absent.
        if (std::filesystem::exists(beside, ec))
            return beside.string();
    }
    std::string config;
    // Only an absolute path is accepted, as the XDG rules ask; the test for '/' also turns down an
    // empty variable.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        config = x;
    else
        config = homeFolder() + "/.config";
    return config + "/tavrin/setup.ini";
}

std::string DefaultSettingsPath() {
    std::error_code ec;
    // On Linux this link leads to the running executable. If it cannot be read, the empty folder
    // makes SettingsPathFor skip the file beside the program.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return SettingsPathFor(ec ? std::string() : exe.parent_path().string());
}

void loadSettings(const std::string& iniPath, Settings& s, Notifier& notifier,
                  const FormatChecks& checks) {
    IniFile ini;
    ini.load(iniPath);
    loadSettings(ini, s, notifier, checks);
}

void loadSettings(const IniFile& ini, Settings& s, Notifier& notifier, const FormatChecks& checks) {
    const std::string home = homeFolder();
    // Read by the child windows as they are created.
    readTagBox(ini, '1', s.tagBox1);
    readTagBox(ini, '2', s.tagBox2);
    s.v1ColOrder = readColumnOrder(ini, "ID3v1ColOrder", kV1Columns, {kV1ClassicColumns});
    s.v1ColWidth = readColumnWidths(ini, "ID3v1ColWidth", kV1Columns, {kV1ClassicColumns});
    s.v2ColOrder =
        readColumnOrder(ini, "ID3v2ColOrder", kV2Columns,
                        {kV2ClassicColumns, kV2ColumnsBeforeGains, kV2ColumnsBeforeStream});
    s.v2ColWidth =
        readColumnWidths(ini, "ID3v2ColWidth", kV2Columns,
                         {kV2ClassicColumns, kV2ColumnsBeforeGains, kV2ColumnsBeforeStream});
    s.initialPicPath = ini.readString(kOpenDlg, "InitialPicPath", home);

    // The main window's own keys, in its order.
    s.initialPath = ini.readString(kOpenDlg, "InitialPath", home);
    s.recurse = ini.readInt(kOpenDlg, "Recursesubdir", 1);
    s.filterIndex = ini.readInt(kOpenDlg, "nFilterIndex", 1);

    s.id3v1Export = DefaultExportColumns(false);
    s.id3v2Export = DefaultExportColumns(true);
    loadExportList(ini, "ID3v1", kV1Columns, s.id3v1Export, s.bpromptID3v1);
    loadExportList(ini, "ID3v2", kV2Columns, s.id3v2Export, s.bpromptID3v2);
    s.bTime = ini.readInt(kPreferences, "bTime", 0);
    s.bMp3Only = ini.readInt(kPreferences, "bMp3Only", 0) != 0 ? 1 : 0;
    s.bAutoLoad = ini.readInt(kPreferences, "bAutoLoad", 0);
    s.casesymbols = ini.readString(kPreferences, "casesymbols", kDefaultCaseSymbols);
    s.prefixwords = ini.readString(kPreferences, "prefixwords", kDefaultPrefixWords);
    s.upperwords = ini.readString(kPreferences, "upperwords", kDefaultUpperWords);
    s.lowerwords = ini.readString(kPreferences, "lowerwords", kDefaultLowerWords);
    s.crv1FClr = readColour(ini, "crv1FClr", 0x00fff5e7);
    s.crv1FTxtClr = readColour(ini, "crv1FTxtClr", 0);
    s.crv1NoTagClr = readColour(ini, "crv1NoTagClr", 0x00e8e8e8);
    s.crv1NoTagTxtClr = readColour(ini, "crv1NoTagTxtClr", 0x005063af);
    s.crv2FClr = readColour(ini, "crv2FClr", 0x00fff5e7);
    s.crv2FTxtClr = readColour(ini, "crv2FTxtClr", 0);
    s.crv2NoTagClr = readColour(ini, "crv2NoTagClr", 0x00e8e8e8);
    s.crv2NoTagTxtClr = readColour(ini, "crv2NoTagTxtClr", 0x005063af);
    s.bpromptcopy = ini.readInt(kPreferences, "bpromptcopy", 1);
    std::string copy = ini.readString(kPreferences, "arCopyTag", "1111111");
    if (copy.size() != 7)
        copy = "1111111";
    for (size_t k = 0; k < 7; ++k)
        s.arCopyTag[k] = (static_cast<unsigned char>(copy[k]) - '0') & 1;
    s.id3v1CodePage = ini.readString(kPreferences, "ID3v1CodePage", "WINDOWS-1252");
    if (s.id3v1CodePage.empty())
        s.id3v1CodePage = "WINDOWS-1252";
    s.id3v2Version = ini.readInt(kPreferences, "ID3v2Version", 3) == 4 ? 4 : 3;
    s.bAlsoWriteV1 = ini.readInt(kPreferences, "bAlsoWriteV1", 0) != 0 ? 1 : 0;
    s.bJournal = ini.readInt(kPreferences, "bJournal", 1) != 0 ? 1 : 0;
    s.journalBatches = std::max(1, ini.readInt(kPreferences, "JournalBatches", 100));
    s.journalMaxMiB = std::max(1, ini.readInt(kPreferences, "JournalMaxMiB", 512));
    s.bPreviewRename = ini.readInt(kPreferences, "bPreviewRename", 1) != 0 ? 1 : 0;
    s.bPreviewTagFromNames = ini.readInt(kPreferences, "bPreviewTagFromNames", 1) != 0 ? 1 : 0;
    s.bPreviewCleanFilenames = ini.readInt(kPreferences, "bPreviewCleanFilenames", 0) != 0 ? 1 : 0;
    s.bPreviewCorrectCase = ini.readInt(kPreferences, "bPreviewCorrectCase", 1) != 0 ? 1 : 0;
    s.bPreviewConvert = ini.readInt(kPreferences, "bPreviewConvert", 1) != 0 ? 1 : 0;
    s.bPreviewRemoveNonId3 = ini.readInt(kPreferences, "bPreviewRemoveNonId3", 1) != 0 ? 1 : 0;
    s.bPreviewRemoveExtraV2 = ini.readInt(kPreferences, "bPreviewRemoveExtraV2", 1) != 0 ? 1 : 0;
    s.bPreviewCopyToV1 = ini.readInt(kPreferences, "bPreviewCopyToV1", 1) != 0 ? 1 : 0;

    s.cfChk = ini.readInt(kCustomFormat, "CFChk", 0);
    loadFormatList(ini, "FilenameFormat", "FFlistcount", "FF", kDefaultFilenameFormat,
                   checks.filename, notifier, s.filenameFormat, s.ffList, s.ffSelection);
    s.bUseLZero = ini.readInt(kCustomFormat, "bUseLZero", 0);
    s.leadzero1 = firstChars(ini.readString(kCustomFormat, "leadzero1", "0"), 3);
    s.leadzero2 = firstChars(ini.readString(kCustomFormat, "leadzero2", "0"), 3);
    s.bappendbit = ini.readInt(kCustomFormat, "bappendbit", 0);
    s.bappendmode = ini.readInt(kCustomFormat, "bappendmode", 0);
    s.dfChk = ini.readInt(kCustomFormat, "DFChk", 0);
    loadFormatList(ini, "DirFormat", "DFlistcount", "DF", kDefaultDirectoryFormat, checks.directory,
                   notifier, s.dirFormat, s.dfList, s.dfSelection);

    s.nTab = ini.readInt(kCurrentTab, "nTab", 1);
    if (s.nTab < 0 || s.nTab > 3)
        s.nTab = 1;

    s.placement.flags = ini.readInt(kPlacement, "flags", -1);
    s.placement.showCmd = ini.readInt(kPlacement, "showCmd", -1);
    s.placement.x1 = ini.readInt(kPlacement, "x1", -1);
    s.placement.y1 = ini.readInt(kPlacement, "y1", -1);
    s.placement.x2 = ini.readInt(kPlacement, "x2", -1);
    s.placement.y2 = ini.readInt(kPlacement, "y2", -1);
    s.lowerHeight = ini.readInt(kPlacement, "LowerHeight", -1);

    s.makerUrl = ini.readString(kAbout, "MakerUrl", "https://tavrin.example.org/");

    s.recentPaths.clear();
    for (size_t k = 1; k <= kMaxRecentPaths; ++k) {
        const std::string path = ini.readString("Recent", "Path" + std::to_string(k), "");
        if (!path.empty() && path[0] == '/' &&
            std::find(s.recentPaths.begin(), s.recentPaths.end(), path) == s.recentPaths.end())
            s.recentPaths.push_back(path);
    }
}

void RememberRecentPath(std::vector<std::string>& recent, const std::string& path) {
    // A line end would end the settings file's line: such a path is not kept.
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos)
        return;
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > kMaxRecentPaths)
        recent.resize(kMaxRecentPaths);
}

void saveSettings(IniFile& ini, const Settings& s) {
    // The keys every save writes, in this order.
    writeList(ini, "FFlistcount", "FF", s.ffList);
    writeTagBox(ini, '1', s.tagBox1);
    writeTagBox(ini, '2', s.tagBox2);
    ini.writeInt(kPreferences, "bTime", s.bTime);
    ini.writeInt(kPreferences, "bAutoLoad", s.bAutoLoad);
    ini.writeString(kPreferences, "casesymbols", s.casesymbols);
    ini.writeString(kPreferences, "prefixwords", s.prefixwords);
    ini.writeString(kPreferences, "upperwords", s.upperwords);
    ini.writeString(kPreferences, "lowerwords", s.lowerwords);
    ini.writeString(kPreferences, "crv1FClr", FormatColour(s.crv1FClr));
    ini.writeString(kPreferences, "crv1FTxtClr", FormatColour(s.crv1FTxtClr));
    ini.writeString(kPreferences, "crv1NoTagClr", FormatColour(s.crv1NoTagClr));
    ini.writeString(kPreferences, "crv1NoTagTxtClr", FormatColour(s.crv1NoTagTxtClr));
    ini.writeString(kPreferences, "crv2NoTagTxtClr", FormatColour(s.crv2NoTagTxtClr));
    ini.writeString(kPreferences, "crv2NoTagClr", FormatColour(s.crv2NoTagClr));
    ini.writeString(kPreferences, "crv2FTxtClr", FormatColour(s.crv2FTxtClr));
    ini.writeString(kPreferences, "crv2FClr", FormatColour(s.crv2FClr));

    // Everything else the user can set, so it survives a restart.
    ini.writeString(kOpenDlg, "InitialPath", s.initialPath);
    ini.writeInt(kOpenDlg, "Recursesubdir", s.recurse);
    ini.writeInt(kOpenDlg, "nFilterIndex", s.filterIndex);
    ini.writeString(kOpenDlg, "InitialPicPath", s.initialPicPath);
    ini.writeInt(kCurrentTab, "nTab", s.nTab);
    if (s.placement.valid()) {
        ini.writeInt(kPlacement, "flags", s.placement.flags);
        ini.writeInt(kPlacement, "showCmd", s.placement.showCmd);
        ini.writeInt(kPlacement, "x1", s.placement.x1);
        ini.writeInt(kPlacement, "y1", s.placement.y1);
        ini.writeInt(kPlacement, "x2", s.placement.x2);
        ini.writeInt(kPlacement, "y2", s.placement.y2);
    }
    if (s.lowerHeight > 0)
        ini.writeInt(kPlacement, "LowerHeight", s.lowerHeight);
    ini.writeInt(kCustomFormat, "CFChk", s.cfChk);
    ini.writeString(kCustomFormat, "FilenameFormat", s.filenameFormat);
    ini.writeInt(kCustomFormat, "bUseLZero", s.bUseLZero);
    ini.writeString(kCustomFormat, "leadzero1", firstChars(s.leadzero1, 3));
    ini.writeString(kCustomFormat, "leadzero2", firstChars(s.leadzero2, 3));
    ini.writeInt(kCustomFormat, "bappendbit", s.bappendbit);
    ini.writeInt(kCustomFormat, "bappendmode", s.bappendmode);
    ini.writeInt(kCustomFormat, "DFChk", s.dfChk);
    ini.writeString(kCustomFormat, "DirFormat", s.dirFormat);
    writeList(ini, "DFlistcount", "DF", s.dfList);
    ini.writeString(kPreferences, "ID3v1Export", FormatIntList(s.id3v1Export));
    ini.writeInt(kPreferences, "ID3v1nExport", int(s.id3v1Export.size()));
    ini.writeInt(kPreferences, "bpromptID3v1", s.bpromptID3v1);
    ini.writeString(kPreferences, "ID3v2Export", FormatIntList(s.id3v2Export));
    ini.writeInt(kPreferences, "ID3v2nExport", int(s.id3v2Export.size()));
    ini.writeInt(kPreferences, "bpromptID3v2", s.bpromptID3v2);
    ini.writeInt(kPreferences, "bpromptcopy", s.bpromptcopy);
    std::string copy;
    for (int f : s.arCopyTag)
        copy += f ? '1' : '0';
    ini.writeString(kPreferences, "arCopyTag", copy);
    ini.writeString(kPreferences, "ID3v1CodePage", s.id3v1CodePage);
    ini.writeInt(kPreferences, "ID3v2Version", s.id3v2Version);
    ini.writeInt(kPreferences, "bAlsoWriteV1", s.bAlsoWriteV1);
    ini.writeInt(kPreferences, "bJournal", s.bJournal);
    ini.writeInt(kPreferences, "JournalBatches", s.journalBatches);
    ini.writeInt(kPreferences, "JournalMaxMiB", s.journalMaxMiB);
    ini.writeInt(kPreferences, "bPreviewRename", s.bPreviewRename);
    ini.writeInt(kPreferences, "bMp3Only", s.bMp3Only);
    ini.writeInt(kPreferences, "bPreviewTagFromNames", s.bPreviewTagFromNames);
    ini.writeInt(kPreferences, "bPreviewCleanFilenames", s.bPreviewCleanFilenames);
    ini.writeInt(kPreferences, "bPreviewCorrectCase", s.bPreviewCorrectCase);
    ini.writeInt(kPreferences, "bPreviewConvert", s.bPreviewConvert);
    ini.writeInt(kPreferences, "bPreviewRemoveNonId3", s.bPreviewRemoveNonId3);
    ini.writeInt(kPreferences, "bPreviewRemoveExtraV2", s.bPreviewRemoveExtraV2);
    ini.writeInt(kPreferences, "bPreviewCopyToV1", s.bPreviewCopyToV1);
    ini.writeString(kAbout, "MakerUrl", s.makerUrl);
    if (!s.v1ColOrder.empty())
        ini.writeString("ID3v1ColOrder", "ColOrder", FormatIntList(s.v1ColOrder));
    if (!s.v1ColWidth.empty())
        ini.writeString("ID3v1ColWidth", "ColWidth", FormatIntList(s.v1ColWidth));
    if (!s.v2ColOrder.empty())
        ini.writeString("ID3v2ColOrder", "ColOrder", FormatIntList(s.v2ColOrder));
    if (!s.v2ColWidth.empty())
        ini.writeString("ID3v2ColWidth", "ColWidth", FormatIntList(s.v2ColWidth));
    for (size_t k = 1; k <= kMaxRecentPaths; ++k) {
        const std::string key = "Path" + std::to_string(k);
        if (k <= s.recentPaths.size())
            ini.writeString("Recent", key, s.recentPaths[k - 1]);
        else
            ini.removeKey("Recent", key);
    }
}

void saveSettings(const std::string& iniPath, const Settings& s) {
    std::string failedAt;
    if (int err = MakeFolders(ParentPath(iniPath), 0777, &failedAt))
        throw FileError::fromErrno(err, failedAt);
    IniFile ini;
    ini.load(iniPath);
    saveSettings(ini, s);
    ini.save(iniPath);
}

} // namespace tavrin
