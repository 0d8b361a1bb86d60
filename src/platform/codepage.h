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

// Selects the code page by its iconv name; returns false (and keeps the old one) when
// iconv does not know it.
bool SetId3v1CodePage(const std::string& name);
const std::string& Id3v1CodePage();

// Code-page bytes -> UTF-8. Bytes the code page does not define become '?'. A single-byte
// code page decodes through a 256-entry table made (with iconv) when it is selected.
std::string Id3v1Decode(std::string_view bytes);
// The same decoded by iconv itself: what the table is held to.
std::string Id3v1DecodeWithConverter(std::string_view bytes);
// UTF-8 -> code-page bytes. A character the code page cannot hold becomes '?';
// invalid UTF-8 bytes become '?' too.
std::string Id3v1Encode(std::string_view utf8);
// The number of code-page bytes `utf8` needs.
size_t Id3v1EncodedSize(std::string_view utf8);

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
