// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ini_file.h"

#include <climits>
#include <fstream>
#include <iterator>

#include "platform/ascii.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

std::string valueOf(std::string_view raw) {
    std::string_view v = trim(raw);
    // Blanks were trimmed first, so those inside the quotes survive. The size test keeps a lone
    // quote character from being taken for a pair.
    if (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// The lines of a section header are "[name]" with optional blanks around.
bool headerName(std::string_view line, std::string& name) {
    std::string_view t = trim(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    size_t close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    name = std::string(trim(t.substr(1, close - 1)));
    return true;
}

constexpr size_t kMaxFileSize = 16u << 20; // a settings file is a few kilobytes

} // namespace

bool IniFile::load(const std::string& path) {
    sections_.clear();
    bom_ = false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string text;
    char buf[8192];
    while (in && text.size() < kMaxFileSize) {
        in.read(buf, sizeof buf);
        text.append(buf, size_t(in.gcount()));
    }
    // bad() means a read error, not the end of the file. Returning before parse() leaves sections_
    // empty, a state writeString() allows for.
    if (in.bad())
        return false;
    parse(text);
    return true;
}

void IniFile::parse(std::string_view text) {
    sections_.clear();
    bom_ = text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom_)
        text.remove_prefix(3); // kept apart and written back
    // Added even when the text starts with a header, because findSection() and removeKey() skip
    // index 0.
    sections_.push_back(Section{});
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && line.back() == '\r') // CR LF line ends, and stray CRs
            line.remove_suffix(1);
        std::string name;
        if (headerName(line, name)) {
            sections_.push_back(Section{name, {Line{std::string(line), {}, {}}}});
            continue;
        }
        Line l{std::string(line), {}, {}};
        std::string_view t = trim(line);
        size_t eq = t.find('=');
        // A line failing this test survives as raw text with an empty key. The first '=' splits,
        // so "a=b=c" is key "a" with value "b=c".
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos &&
            eq > 0) {
            std::string_view key = trim(t.substr(0, eq));
            if (!key.empty()) {
                l.key = std::string(key);
                l.value = valueOf(t.substr(eq + 1));
            }
        }
        sections_.back().lines.push_back(std::move(l));
    }
}

std::string IniFile::text() const {
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    for (const Section& s : sections_)
        for (const Line& l : s.lines) {
            out += l.raw;
            out += '\n';
        }
    return out;
}

void IniFile::save(const std::string& path) const {
    const std::string data = text();
    AtomicReplace(path, [&](int fd) { WriteAllAt(fd, data.data(), data.size(), 0, path); });
}

const IniFile::Line* IniFile::find(std::string_view section, std::string_view key) const {
    for (const Section& s : sections_) {
        if (s.lines.empty() || !EqualsIgnoringAsciiCase(s.name, section))
            continue;
        if (s.name.empty() && !section.empty())
            continue;
        for (const Line& l : s.lines)
            if (!l.key.empty() && EqualsIgnoringAsciiCase(l.key, key))
                return &l;
    }
    return nullptr;
}

IniFile::Section* IniFile::findSection(std::string_view section) {
    for (size_t i = 1; i < sections_.size(); ++i)
        if (EqualsIgnoringAsciiCase(sections_[i].name, section))
            return &sections_[i];
    return nullptr;
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    return find(section, key) != nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    if (const Line* l = find(section, key))
        return l->value;
    return std::nullopt;
}

int IniFile::parseInt(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
        // Holding n at 2147483648, one above INT_MAX, keeps long digit strings from overflowing
        // and still lets "-2147483648" come out exact. Without a minus, the last check lowers it
        // to 2147483647.
        if (n > (long long)INT_MAX + 1)
            n = (long long)INT_MAX + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return int(n);
}

int IniFile::readInt(std::string_view section, std::string_view key, int def) const {
    const Line* l = find(section, key);
    return l ? parseInt(l->value) : def;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    const Line* l = find(section, key);
    return l ? l->value : std::string(def);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::string stored = v;
    if (!v.empty() && (isBlank(v.front()) || isBlank(v.back()) ||
                       (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front()) ||
                       (v.size() == 1 && isQuote(v.front()))))
        stored = '"' + v + '"';
    if (valueOf(stored) != v) // e.g. a single quote character alone
        stored = '"' + v + '"';
    Line line{std::string(key) + "=" + stored, std::string(key), v};

    if (sections_.empty())
        sections_.push_back(Section{});
    Section* s = findSection(section);
    if (s) {
        for (Line& l : s->lines)
            if (!l.key.empty() && EqualsIgnoringAsciiCase(l.key, key)) {
                l = std::move(line);
                return;
            }
        // After the last non-blank line of the section, so blank separators stay at its end.
        size_t at = s->lines.size();
        while (at > 1 && trim(s->lines[at - 1].raw).empty())
            --at;
        s->lines.insert(s->lines.begin() + long(at), std::move(line));
        return;
    }
    // A new section at the end, set off by a blank line.
    Section& last = sections_.back();
    if (!last.lines.empty() && !trim(last.lines.back().raw).empty())
        last.lines.push_back(Line{});
    Section ns{std::string(section), {Line{"[" + std::string(section) + "]", {}, {}}}};
    ns.lines.push_back(std::move(line));
    sections_.push_back(std::move(ns));
}

void IniFile::writeInt(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::removeKey(std::string_view section, std::string_view key) {
    for (size_t i = 1; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        if (!EqualsIgnoringAsciiCase(s.name, section))
            continue;
        for (size_t j = s.lines.size(); j-- > 1;)
            if (!s.lines[j].key.empty() && EqualsIgnoringAsciiCase(s.lines[j].key, key))
                s.lines.erase(s.lines.begin() + long(j));
    }
}

} // namespace tavrin
