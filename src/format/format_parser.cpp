#include "format/format_parser.h"

#include <utility>

namespace tavrin {

namespace {

const char* const kInvalidFormat = "Invalid Format";
const char* const kNullSeparator = "A Null(empty) Separator has been used";
const char* const kIllegalIntro = "a file or folder name can't contain any of the following ";

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

void stripTrailing(std::string& s, char c) {
    while (!s.empty() && s.back() == c)
        s.pop_back();
}

void stripLeading(std::string& s, char c) {
    size_t n = 0;
    while (n < s.size() && s[n] == c)
        ++n;
    s.erase(0, n);
}

} // namespace

const std::map<std::string, std::string>& PlaceholderTable() {
    static const std::map<std::string, std::string> table{
        {"<Ignore>", "0"}, {"<Artist>", "1"},  {"<Title>", "2"}, {"<Album>", "3"},
        {"<Year>", "4"},   {"<Comment>", "5"}, {"<Track>", "6"}, {"<Genre>", "7"},
    };
    return table;
}

int PlaceholderCodeOf(const std::string& placeholder) {
    const auto& table = PlaceholderTable();
    auto it = table.find(placeholder);
    return it == table.end() ? -1 : std::stoi(it->second);
}

// ---- Filename formats ----------------------------------------------------------------------

CFormatParser::CFormatParser(std::string text, Notifier& notifier)
    : source(std::move(text)), notifier_(notifier), table_(PlaceholderTable()) {}

bool CFormatParser::IsPlaceholder(const std::string& text) const {
    return table_.find(text) != table_.end();
}

bool CFormatParser::CheckSeparator(const std::string& text) {
    if (text.empty()) {
        notifier_.notify(kNullSeparator, NoticeKind::error);
        return false;
    }
    if (text.find_first_of(kFileNameIllegal) != std::string::npos) {
        notifier_.notify(std::string(kIllegalIntro) + kFileNameIllegal, NoticeKind::error);
        return false;
    }
    return true;
}

bool CFormatParser::Parse() {
    result.placeholders.clear();
    result.separators.clear();
    result.prefix.clear();
    result.suffix.clear();
    result.literal.clear();
    std::string t = source;

    auto fail = [this] {
        result.placeholders.clear();
        result.separators.clear();
        notifier_.notify(kInvalidFormat, NoticeKind::error);
        return false;
    };

    size_t a = t.find('<');
    size_t b = a == std::string::npos ? std::string::npos : t.find('>', a);
    if (a == std::string::npos || b == std::string::npos)
        return fail();
    if (a > 0) {
        std::string prefix = t.substr(0, a);
        t.erase(0, a);
        if (!CheckSeparator(prefix))
            return fail();
        result.prefix = prefix;
    }
    size_t c = t.rfind('>');
    if (c + 1 < t.size()) {
        std::string suffix = t.substr(c + 1);
        t.erase(c + 1);
        if (!CheckSeparator(suffix))
            return fail();
        result.suffix = suffix;
    }
    for (;;) {
        size_t open = t.find('<');
        size_t close = open == std::string::npos ? std::string::npos : t.find('>', open);
        if (open == std::string::npos || close == std::string::npos)
            return fail();
        std::string token = t.substr(0, close + 1);
        t.erase(0, close + 1);
        if (!IsPlaceholder(token))
            return fail();
        result.placeholders.push_back(token);
        if (t.empty())
            return true;
        open = t.find('<');
        close = open == std::string::npos ? std::string::npos : t.find('>', open);
        if (open == std::string::npos || close == std::string::npos)
            return fail();
        std::string separator = t.substr(0, open);
        if (!CheckSeparator(separator))
            return fail();
        result.separators.push_back(separator);
        t.erase(0, open);
    }
}

// ---- Directory formats ---------------------------------------------------------------------

CDirectoryFormatParser::CDirectoryFormatParser(std::string text, Notifier& notifier)
    : source(std::move(text)), notifier_(notifier) {}

bool CDirectoryFormatParser::CheckLeadingPath(const std::string& text) {
    if (text.empty())
        return true;
    // '/' separates the levels, so only the other characters of the set are looked for;
    // a colon in second place belongs to a drive letter.
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '/' || (ch == ':' && i == 1))
            continue;
        if (std::string_view(kFolderIllegal).find(ch) != std::string_view::npos) {
            notifier_.notify(std::string(kIllegalIntro) + kFolderIllegal, NoticeKind::error);
            return false;
        }
    }
    return true;
}

bool CDirectoryFormatParser::Parse() {
    result.levels.clear();
    result.root.clear();
    std::string text = source;
    for (char& ch : text)
        if (ch == '\\')
            ch = '/';

    std::string candidate;
    bool fsRoot = false; // the format starts at the file system's root folder
    if (!text.empty()) {
        stripTrailing(text, '/');
        text += '/';
        replaceAll(text, kCurrentFolderRoot, "");
        size_t lt = text.find('<');
        std::string leading = lt == std::string::npos ? text : text.substr(0, lt);
        if (!CheckLeadingPath(leading))
            return false;
        size_t last = leading.rfind('/');
        candidate = last == std::string::npos ? std::string() : leading.substr(0, last);
        bool absolute = !candidate.empty() && candidate[0] == '/';
        bool drive = candidate.size() >= 2 && candidate[1] == ':';
        if (!absolute && !drive)
            candidate.clear();
        fsRoot = candidate.empty() && !leading.empty() && leading[0] == '/';
    }
    if (!candidate.empty()) {
        stripTrailing(candidate, '/');
        result.root = candidate + '/';
    } else if (fsRoot) {
        result.root = "/";
    } else {
        result.root = kCurrentFolderRoot;
    }

    // The levels: what follows the root.
    std::string levels = text;
    if (levels.compare(0, result.root.size(), result.root) == 0)
        levels.erase(0, result.root.size());
    std::string collapsed;
    for (char ch : levels)
        if (ch != '/' || collapsed.empty() || collapsed.back() != '/')
            collapsed += ch;
    levels = collapsed;
    stripLeading(levels, '/');
    stripTrailing(levels, '/');
    if (!levels.empty())
        levels += '/';

    size_t pos;
    while ((pos = levels.find('/')) != std::string::npos) {
        std::string level = levels.substr(0, pos);
        levels.erase(0, pos);
        stripLeading(levels, '/');
        if (level.find_first_of("<>") == std::string::npos) {
            CFormatPattern literal;
            literal.literal = level;
            result.levels.push_back(literal);
            continue;
        }
        CFormatParser parser(level, notifier_);
        if (!parser.Parse()) {
            result.levels.clear();
            return false;
        }
        result.levels.push_back(parser.result);
    }
    return true;
}

bool IsValidFilenameFormat(const std::string& text, Notifier& notifier) {
    return CFormatParser(text, notifier).Parse();
}

bool IsValidDirectoryFormat(const std::string& text, Notifier& notifier) {
    return CDirectoryFormatParser(text, notifier).Parse();
}

} // namespace tavrin
