// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/format_parser.h"

#include "platform/ascii.h"
#include "tags/tag_fields.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace tavrin {

namespace {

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

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// The first character of `text` found in `set`, as a quoted text ("" when none).
std::string firstIllegal(const std::string& text, const char* set) {
    size_t at = text.find_first_of(set);
    return at == std::string::npos ? std::string() : quoted(text.substr(at, 1));
}

// Why `token` (text between '<' and '>') is no placeholder.
std::string unknownPlaceholder(const std::string& token) {
    if (token == "<Current Folder>")
        return "\"<Current Folder>\" can only start a directory format. " +
               std::string(kPlaceholderHint);
    for (const auto& [placeholder, code] : PlaceholderTable())
        if (EqualsIgnoringAsciiCase(placeholder, token))
            return quoted(token) + " is not a placeholder; did you mean " + placeholder + "? " +
                   kPlaceholderHint;
    return quoted(token) + " is not a placeholder. " + kPlaceholderHint;
}

} // namespace

std::string InvalidFormatMessage(const std::string& format, const std::string& fault) {
    return "Invalid Format " + quoted(format) + ": " + fault;
}

const std::map<std::string, std::string>& PlaceholderTable() {
    // Built once on the first call, so the returned reference stays valid for later callers. Rows
    // with a negative code have no placeholder; leaving them out also keeps -1 free as the answer
    // of PlaceholderCodeOf for an unknown text.
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t{{"<Ignore>", "0"}};
        for (const TagFieldInfo& row : TagFieldTable())
            if (row.placeholderCode >= 0)
                t.emplace(row.placeholder, std::to_string(row.placeholderCode));
        return t;
    }();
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

std::string CFormatParser::SeparatorFault(const std::string& text, const std::string& what) {
    if (text.empty())
        return what + " is empty: two placeholders need a separator between them, such as \" - \".";
    if (text.find_first_of("<>") != std::string::npos)
        return what + " " + quoted(text) + " holds a stray " + firstIllegal(text, "<>") + ". " +
               kPlaceholderHint;
    if (text.find_first_of(kFileNameIllegal) != std::string::npos)
        return what + " " + quoted(text) + " holds " + firstIllegal(text, kFileNameIllegal) + ": " +
               kIllegalIntro + kFileNameIllegal;
    return {};
}

bool CFormatParser::CheckSeparator(const std::string& text) {
    std::string why = SeparatorFault(text, "the separator");
    if (why.empty())
        return true;
    notifier_.notify(InvalidFormatMessage(source, why), NoticeKind::error);
    return false;
}

bool CFormatParser::Parse() {
    if (ParsePattern())
        return true;
    notifier_.notify(InvalidFormatMessage(source, fault), NoticeKind::error);
    return false;
}

bool CFormatParser::ParsePattern() {
    result.placeholders.clear();
    result.separators.clear();
    result.prefix.clear();
    result.suffix.clear();
    result.literal.clear();
    fault.clear();
    std::string t = source;

    auto fail = [this](std::string why) {
        // A failure clears the two lists, but a prefix or suffix already read stays in result, so
        // callers must go by the return value.
        result.placeholders.clear();
        result.separators.clear();
        fault = std::move(why);
        return false;
    };
    // The text `t` has a '<' at `open` and no '>' after it, or no '<' at all.
    auto unbalanced = [&](size_t open) {
        if (open != std::string::npos)
            return fail(quoted(t.substr(open)) + " has no closing \">\". " + kPlaceholderHint);
        if (t.find('>') != std::string::npos)
            return fail(quoted(t) + " has a \">\" without its \"<\". " + kPlaceholderHint);
        return fail(std::string("the format holds no placeholder. ") + kPlaceholderHint);
    };

    if (t.empty())
        return fail(std::string("the format is empty. ") + kPlaceholderHint);
    size_t a = t.find('<');
    // Searching for '>' from a on makes a stray '>' in front of the first '<' part of the prefix,
    // where SeparatorFault reports it.
    size_t b = a == std::string::npos ? std::string::npos : t.find('>', a);
    if (a == std::string::npos || b == std::string::npos)
        return unbalanced(a);
    if (a > 0) {
        std::string prefix = t.substr(0, a);
        if (std::string why = SeparatorFault(prefix, "the text before the first placeholder");
            !why.empty())
            return fail(why);
        t.erase(0, a);
        result.prefix = prefix;
    }
    // A '>' was found above, so rfind can't fail. Without prefix and suffix, t starts with '<' and
    // ends with '>', which the loop relies on.
    size_t c = t.rfind('>');
    if (c + 1 < t.size()) {
        std::string suffix = t.substr(c + 1);
        if (std::string why = SeparatorFault(suffix, "the text after the last placeholder");
            !why.empty())
            return fail(why);
        t.erase(c + 1);
        result.suffix = suffix;
    }
    for (;;) {
        size_t open = t.find('<');
        size_t close = open == std::string::npos ? std::string::npos : t.find('>', open);
        if (open == std::string::npos || close == std::string::npos)
            return unbalanced(open);
        // t begins with '<' on each pass, so the token runs from the start to the first '>'.
        // "<Ignore> - <Genre>" gives the placeholder "<Ignore>", then the separator " - ", then
        // "<Genre>", and the loop ends when t is empty.
        std::string token = t.substr(0, close + 1);
        if (!IsPlaceholder(token))
            return fail(unknownPlaceholder(token));
        t.erase(0, close + 1);
        result.placeholders.push_back(token);
        if (t.empty())
            return true;
        open = t.find('<');
        close = open == std::string::npos ? std::string::npos : t.find('>', open);
        if (open == std::string::npos || close == std::string::npos)
            return unbalanced(open);
        std::string separator = t.substr(0, open);
        // Tested ahead of SeparatorFault, which would refuse an empty separator too, so that the
        // message can name both placeholders. Without a separator MatchName could not tell where
        // one token ends.
        if (separator.empty()) {
            size_t next = t.find('>');
            return fail("nothing separates " + token + " and " + t.substr(0, next + 1) +
                        ": two placeholders need a separator between them, such as \" - \".");
        }
        if (std::string why = SeparatorFault(separator, "the separator"); !why.empty())
            return fail(why);
        result.separators.push_back(separator);
        t.erase(0, open);
    }
}

// ---- Directory formats ---------------------------------------------------------------------

CDirectoryFormatParser::CDirectoryFormatParser(std::string text, Notifier& notifier)
    : source(std::move(text)), notifier_(notifier) {}

std::string CDirectoryFormatParser::LeadingPathFault(const std::string& text) {
    // '/' separates the levels, so only the other characters of the set are looked for;
    // a colon in second place belongs to a drive letter.
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '/' || (ch == ':' && i == 1))
            continue;
        if (std::string_view(kFolderIllegal).find(ch) != std::string_view::npos)
            return "the folder " + quoted(text) + " holds " + quoted(std::string(1, ch)) + ": " +
                   kIllegalIntro + kFolderIllegal;
    }
    return {};
}

bool CDirectoryFormatParser::CheckLeadingPath(const std::string& text) {
    std::string why = LeadingPathFault(text);
    if (why.empty())
        return true;
    notifier_.notify(InvalidFormatMessage(source, why), NoticeKind::error);
    return false;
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
    // An empty format is valid: it gives the current folder as root and no levels.
    if (!text.empty()) {
        // Leaves exactly one slash at the end. The replacement below needs it: a bare "<Current
        // Folder>" matches the root's text only once the slash is there, and its '<' would
        // otherwise be read as the start of a placeholder.
        stripTrailing(text, '/');
        text += '/';
        replaceAll(text, kCurrentFolderRoot, "");
        size_t lt = text.find('<');
        std::string leading = lt == std::string::npos ? text : text.substr(0, lt);
        if (!CheckLeadingPath(leading))
            return false; // told the user
        // The root ends at the last slash before the first placeholder; what follows that slash
        // belongs to the first level. "/music/A - <Genre>" gives the root "/music/" and the level
        // "A - <Genre>", while "/music/rock" is all root with no levels.
        size_t last = leading.rfind('/');
        candidate = last == std::string::npos ? std::string() : leading.substr(0, last);
        bool absolute = !candidate.empty() && candidate[0] == '/';
        bool drive = candidate.size() >= 2 && candidate[1] == ':';
        // Only an absolute path or a drive can be a root. In "rock/<Genre>" the leading folder is
        // dropped as a root and returns below as a literal level under the current folder.
        if (!absolute && !drive)
            candidate.clear();
        // candidate is empty for "/<Genre>" as well, since nothing stands before its only slash;
        // this tells it from a relative format.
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
    // The loop takes a level only when it finds the slash behind it, so the last level needs one
    // too.
    if (!levels.empty())
        levels += '/';

    size_t pos;
    while ((pos = levels.find('/')) != std::string::npos) {
        std::string level = levels.substr(0, pos);
        levels.erase(0, pos);
        stripLeading(levels, '/');
        // Only text without either bracket is literal; a level with just a stray '>' also goes to
        // the parser, which refuses it.
        if (level.find_first_of("<>") == std::string::npos) {
            CFormatPattern literal;
            literal.literal = level;
            result.levels.push_back(literal);
            continue;
        }
        CFormatParser parser(level, notifier_);
        // ParsePattern and not Parse, so that the user gets one notice, which names the whole
        // format and the level at fault.
        if (!parser.ParsePattern()) {
            result.levels.clear();
            notifier_.notify(InvalidFormatMessage(source, "in the folder level " + quoted(level) +
                                                              ", " + parser.fault),
                             NoticeKind::error);
            return false;
        }
        result.levels.push_back(parser.result);
    }
    return true;
}

bool IsValidFilenameFormat(const std::string& text, Notifier& notifier) {
    // The parsed pattern is thrown away and only the verdict is returned, but a fault is still
    // shown to the user.
    return CFormatParser(text, notifier).Parse();
}

bool IsValidDirectoryFormat(const std::string& text, Notifier& notifier) {
    return CDirectoryFormatParser(text, notifier).Parse();
}

} // namespace tavrin
