// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ID3v1 code page: ID3v1 trailers hold single-byte text in a code page (Windows-1252
// unless the setting [Preferences] ID3v1CodePage names another iconv code page, e.g. CP1251).
// In memory every text is UTF-8.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

inline constexpr const char* kDefaultId3v1CodePage = "WINDOWS-1252";

// Selects the code page by its iconv name; returns false (and keeps the old one) when
// Id3v1CodePageProblem(name) is not empty.
bool SetId3v1CodePage(const std::string& name);
const std::string& Id3v1CodePage();
// Why `name` cannot be the ID3v1 code page, "" when it can: iconv must know it and it must be
// a single-byte code page, every byte 0..255 alone one character (or none) that is one byte
// again when encoded (UTF-8, UTF-16, Shift_JIS, GBK or UTF-7 are not: a text in them would not
// read back from a fixed-size field).
std::string Id3v1CodePageProblem(const std::string& name);
// The code page's name as messages show it: in upper case, "WINDOWS-125x" as "CP125x".
std::string Id3v1CodePageLabel();

// Code-page bytes -> UTF-8. Bytes the code page does not define become '?'. A single-byte
// code page decodes through a 256-entry table made (with iconv) when it is selected.
std::string Id3v1Decode(std::string_view bytes);
// The same decoded by iconv itself: what the table is held to.
std::string Id3v1DecodeWithConverter(std::string_view bytes);
// UTF-8 -> code-page bytes. A character the code page cannot hold becomes '?';
// invalid UTF-8 bytes become '?' too.
std::string Id3v1Encode(std::string_view utf8);
// Whether the code page holds every character of `utf8` (it reads back as it is).
bool Id3v1CanHold(std::string_view utf8);
// The number of code-page bytes `utf8` needs.
size_t Id3v1EncodedSize(std::string_view utf8);

// ---- Texts from outside: lines of a text file, file and folder names, arguments --------------
//
// A text that reaches a tag from outside Tavrin is UTF-8 when it is valid UTF-8; otherwise it
// is read in the ID3v1 code page (old archives hold Latin-1 names and lists) and the file's
// Status says so (ReadAsNote), or, when a byte is no character there either, the text is
// refused with the reason. It never becomes an empty field.

// True when `text` is valid UTF-8 (no overlong form, no UTF-16 surrogate, nothing past
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

struct InputText {
    // The text in UTF-8. When it is refused, the bytes the code page lacks are '?' in it
    // (good for showing, never for writing).
    std::string text;
    bool decoded = false; // it was not UTF-8 and was read in the ID3v1 code page
    // Why the text cannot be taken ("neither UTF-8 nor CP1252 (byte 0x81)"); "" when it can.
    std::string problem;
    bool ok() const { return problem.empty(); }
};

// The one reading of a text from outside, as said above.
InputText ReadInputText(std::string_view bytes);
// The same for a path or a name: each part between two '/' is read on its own (a Latin-1
// folder above a UTF-8 name keeps the name as it is). For showing and for tags only: every
// file operation uses the real path.
InputText ReadInputPath(std::string_view path);
// What a Status (after "OK: ") and a plan say of a text read in the ID3v1 code page:
// "read as CP1252".
std::string ReadAsNote();

// ---- Other single-byte code pages (repairing mis-encoded texts) ----------------------------

// A single-byte code page chosen by its iconv name (CP1251, KOI8-R, ISO-8859-2, ...), apart
// from the ID3v1 code page: texts stored as ISO-8859-1 that are really in this code page are
// decoded through it.
class SingleByteCodePage {
  public:
    // Nullopt when iconv does not know the name, or its bytes are not one character each
    // (UTF-8, Shift_JIS, a stateful code page).
    static std::optional<SingleByteCodePage> open(const std::string& name);

    // The name as given, in upper case ("cp1251" -> "CP1251").
    const std::string& name() const { return name_; }
    // Bytes -> UTF-8. Nullopt when a byte has no character in this code page.
    std::optional<std::string> decode(std::string_view bytes) const;

    struct Table;

  private:
    std::string name_;
    std::shared_ptr<const Table> table_;
};

// The code pages offered by name (the window's list, tavrin-cli's error message): the usual
// single-byte code pages of mis-encoded tags, each with the languages it serves.
struct CodePageName {
    const char* name;
    const char* languages;
};
const std::vector<CodePageName>& CommonCodePages();
// "CP1250, CP1251, ..." (the names of CommonCodePages).
std::string CommonCodePageList();

} // namespace tavrin
