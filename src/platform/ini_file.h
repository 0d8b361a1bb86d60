// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file: an INI text of sections ("[Name]") holding "key=value" lines.
// Section and key names compare without regard to ASCII letter case; values are trimmed of
// white space and one pair of matching quotes around them is stripped; when a key occurs
// twice in a section the first one wins. Lines the reader does not understand and comments
// are kept as they are and written back unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class IniFile {
  public:
    IniFile() = default;

    // Reads the file; returns false (and leaves the object empty) when it does not exist or
    // cannot be read: a missing settings file simply means "all defaults".
    bool load(const std::string& path);
    // Replaces the contents by the given text.
    void parse(std::string_view text);
    // The text of the file as it would be written.
    std::string text() const;
    // Writes the file as one step (temporary file + rename): a crash or a full disk leaves
    // either the previous file or the new one. Throws FileError.
    void save(const std::string& path) const;

    bool hasKey(std::string_view section, std::string_view key) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // The value as a decimal integer: an optional '-' and the leading digits ("12abc" is 12,
    // "abc" is 0, a value beyond the int range is clamped); `def` when the key is missing.
    int readInt(std::string_view section, std::string_view key, int def) const;
    // The value text; `def` when the key is missing.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;

    // Sets the first occurrence of the key, or adds it at the end of its section (the section
    // is added at the end of the file when missing). Line breaks in a value become spaces so a
    // value can never add lines of its own; a value that would not read back as written
    // (white space or a matching quote at its edges) is written inside double quotes.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInt(std::string_view section, std::string_view key, int value);
    // Removes every occurrence of the key from the section.
    void removeKey(std::string_view section, std::string_view key);

    // The parsing rule of readInt, for callers holding a text.
    static int parseInt(std::string_view text);

  private:
    struct Line {
        std::string raw;   // the line as in the file (without the line break)
        std::string key;   // empty for lines that are not "key=value"
        std::string value; // trimmed, quotes stripped
    };
    struct Section {
        std::string name;        // empty for the lines before the first section header
        std::vector<Line> lines; // the header line first (except for the unnamed part)
    };
    std::vector<Section> sections_;
    bool bom_ = false; // the file began with a UTF-8 byte order mark

    const Line* find(std::string_view section, std::string_view key) const;
    Section* findSection(std::string_view section);
};

} // namespace tavrin
