#pragma once
// The ID3v1 code page: ID3v1 trailers hold single-byte text in a code page (Windows-1252
// unless the setting [Preferences] ID3v1CodePage names another iconv code page, e.g. CP1251).
// In memory every text is UTF-8.
#include <string>
#include <string_view>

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

} // namespace tavrin
