// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/find_replace.h"

#include <re2/re2.h>

#include "format/custom_format.h"
#include "ops/clean_filenames.h"
#include "ops/utf8_case.h"
#include "ops/write_tags.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

// The memory one expression may take once compiled (its program and the caches of its
// automata): a pattern needing more is refused rather than run slowly.
constexpr int64_t kRegexMaxMem = 8 << 20;

// A repeat {n}, {n,} or {n,m} at `at` counts at most 1000 times. RE2 refuses a count up to
// its own limit and reads a larger one as the literal text "{2147483648}": refused too.
void checkRepeatCount(const std::string& find, size_t at) {
    auto digits = [&](size_t& i) {
        const size_t start = i;
        while (i < find.size() && find[i] >= '0' && find[i] <= '9')
            ++i;
        return find.substr(start, i - start);
    };
    size_t i = at + 1;
    const std::string low = digits(i);
    std::string high;
    if (low.empty())
        return;
    if (i < find.size() && find[i] == ',') {
        ++i;
        high = digits(i);
    }
    if (i >= find.size() || find[i] != '}')
        return;
    auto tooMany = [](const std::string& n) {
        const size_t first = n.find_first_not_of('0');
        return first != std::string::npos &&
               (n.size() - first > 4 || std::stoi(n.substr(first)) > 1000);
    };
    if (tooMany(low) || tooMany(high))
        throw ReplaceError("not a supported regular expression: \"" + find +
                           "\" (bad repetition operator: " + find.substr(at, i + 1 - at) +
                           "; a count of repeats is at most 1000)");
}

// The pattern as RE2 takes it: \w and \W stand for the letters, marks and digits of every
// script (and '_') rather than ASCII only. \C (one byte, a part of a character) is refused.
std::string rewritePattern(const std::string& find) {
    std::string out;
    bool inClass = false, quoted = false;
    for (size_t i = 0; i < find.size(); ++i) {
        const char c = find[i];
        const char next = i + 1 < find.size() ? find[i + 1] : '\0';
        if (quoted) { // \Q...\E: every character stands for itself
            if (c == '\\' && next == 'E')
                quoted = false;
            out += c;
            continue;
        }
        if (c == '\\' && i + 1 < find.size()) {
            ++i;
            if (next == 'Q')
                quoted = true;
            if (next == 'C')
                throw ReplaceError("not a supported regular expression: \"" + find +
                                   "\" (\\C matches a part of a character)");
            if (next == 'w')
                out += inClass ? "\\pL\\pM\\pN_" : "[\\pL\\pM\\pN_]";
            else if (next == 'W' && !inClass)
                out += "[^\\pL\\pM\\pN_]";
            else
                (out += c) += next;
            continue;
        }
        if (!inClass && c == '{')
            checkRepeatCount(find, i);
        out += c;
        if (!inClass && c == '[') {
            inClass = true;
            // A ']' right after "[" or "[^" is a member, not the end.
            if (i + 1 < find.size() && find[i + 1] == '^')
                out += find[++i];
            if (i + 1 < find.size() && find[i + 1] == ']')
                out += find[++i];
        } else if (inClass && c == '[' && next == ':') {
            const size_t close = find.find(":]", i + 2);
            if (close != std::string::npos) {
                out.append(find, i + 1, close + 2 - (i + 1));
                i = close + 1;
            }
        } else if (inClass && c == ']') {
            inClass = false;
        }
    }
    return out;
}

// Why RE2 refused a pattern, in words a user can act on.
std::string refusal(const std::string& find, const RE2& re) {
    std::string why = re.error();
    const std::string arg = re.error_arg();
    switch (re.error_code()) {
    case RE2::ErrorBadEscape:
        if (arg.size() == 2 && arg[1] >= '0' && arg[1] <= '9')
            why += "; a pattern cannot refer back to a group (\\1 belongs in the replacement)";
        break;
    case RE2::ErrorBadPerlOp:
    case RE2::ErrorMissingParen:
        if (arg.rfind("(?=", 0) == 0 || arg.rfind("(?!", 0) == 0 || arg.rfind("(?<=", 0) == 0 ||
            arg.rfind("(?<!", 0) == 0 || arg.rfind("(?<", 0) == 0)
            why += "; lookahead and lookbehind are not supported";
        break;
    case RE2::ErrorRepeatSize:
        why += "; a count of repeats is at most 1000";
        break;
    case RE2::ErrorPatternTooLarge:
        why += "; the expression is too large to run";
        break;
    default:
        break;
    }
    const bool unsupported = re.error_code() == RE2::ErrorRepeatSize ||
                             re.error_code() == RE2::ErrorPatternTooLarge ||
                             why.find("not supported") != std::string::npos ||
                             why.find("refer back") != std::string::npos;
    return std::string(unsupported ? "not a supported regular expression: \""
                                   : "not a valid regular expression: \"") +
           find + "\" (" + why + ")";
}

// A part of the replacement: a literal text, or what the match gave.
struct Piece {
    enum Kind { literal, group } kind = literal;
    std::string text; // literal
    int number = 0;   // group: 0 the whole match
};

// \0..\9 and $0..$99 a group, $& the whole match, \\ a backslash, $$ a dollar sign; any other
// character stands for itself (also $` and $': the text before or after each match would
// make a text the square of its length).
std::vector<Piece> parseReplacement(const std::string& with, int groups) {
    std::vector<Piece> pieces;
    auto literal = [&](std::string_view t) {
        if (pieces.empty() || pieces.back().kind != Piece::literal)
            pieces.push_back({});
        pieces.back().text += t;
    };
    auto group = [&](int n, const std::string& written) {
        if (n > groups)
            throw ReplaceError("the replacement names the group " + written +
                               " but the expression has " +
                               (groups == 0   ? std::string("no groups")
                                : groups == 1 ? std::string("1 group")
                                              : std::to_string(groups) + " groups"));
        pieces.push_back({Piece::group, {}, n});
    };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < with.size(); ++i) {
        const char c = with[i];
        const char next = i + 1 < with.size() ? with[i + 1] : '\0';
        if (c == '\\' && digit(next)) {
            group(next - '0', with.substr(i, 2));
            ++i;
        } else if (c == '\\' && next == '\\') {
            literal("\\");
            ++i;
        } else if (c == '$' && digit(next)) {
            // Two digits when they name a group, else one.
            const char third = i + 2 < with.size() ? with[i + 2] : '\0';
            const int two = digit(third) ? (next - '0') * 10 + (third - '0') : -1;
            if (two >= 0 && two <= groups) {
                group(two, with.substr(i, 3));
                i += 2;
            } else {
                group(next - '0', with.substr(i, 2));
                ++i;
            }
        } else if (c == '$' && next == '$') {
            literal("$");
            ++i;
        } else if (c == '$' && next == '&') {
            pieces.push_back({Piece::group, {}, 0});
            ++i;
        } else {
            literal(std::string_view(&with[i], 1));
        }
    }
    return pieces;
}

// The length of the UTF-8 character at `at` (1 for a byte that does not start one).
size_t charLength(std::string_view text, size_t at) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
    if (at + n > text.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

} // namespace

struct TextReplacer::Impl {
    ReplaceMode mode;
    std::u32string find, findFolded, with;
    std::unique_ptr<RE2> re;
    std::vector<Piece> pieces;
    int groups = 0;
};

TextReplacer::TextReplacer(const std::string& find, const std::string& with, ReplaceMode mode) {
    if (find.empty())
        throw ReplaceError("the text to find is empty");
    auto impl = std::make_shared<Impl>();
    impl->mode = mode;
    impl->find = DecodeUtf8(find);
    impl->findFolded = FoldText(impl->find);
    impl->with = DecodeUtf8(with);
    if (mode.regex) {
        RE2::Options options;
        options.set_encoding(RE2::Options::EncodingUTF8);
        options.set_case_sensitive(mode.caseSensitive);
        options.set_max_mem(kRegexMaxMem);
        options.set_log_errors(false);
        impl->re = std::make_unique<RE2>(rewritePattern(find), options);
        if (!impl->re->ok())
            throw ReplaceError(refusal(find, *impl->re));
        impl->groups = impl->re->NumberOfCapturingGroups();
        impl->pieces = parseReplacement(with, impl->groups);
    }
    impl_ = std::move(impl);
}

TextReplacer::~TextReplacer() = default;
TextReplacer::TextReplacer(const TextReplacer&) = default;

std::string TextReplacer::apply(const std::string& text) const {
    const Impl& s = *impl_;
    if (s.mode.regex) {
        const re2::StringPiece whole(text);
        std::vector<re2::StringPiece> match(size_t(s.groups) + 1);
        std::string out;
        size_t pos = 0, copied = 0;
        bool changed = false;
        while (pos <= text.size() && s.re->Match(whole, pos, text.size(), RE2::UNANCHORED,
                                                 match.data(), int(match.size()))) {
            const size_t begin = size_t(match[0].data() - text.data());
            const size_t end = begin + match[0].size();
            out.append(text, copied, begin - copied);
            for (const Piece& piece : s.pieces) {
                if (piece.kind == Piece::literal)
                    out += piece.text;
                else if (match[size_t(piece.number)].data())
                    out.append(match[size_t(piece.number)].data(),
                               match[size_t(piece.number)].size());
            }
            copied = end;
            changed = true;
            // After an empty match the next search starts a character later.
            pos = end > begin ? end : end < text.size() ? end + charLength(text, end) : end + 1;
        }
        if (!changed)
            return text;
        out.append(text, copied, std::string::npos);
        return out;
    }
    const std::u32string source = DecodeUtf8(text);
    const std::u32string haystack = s.mode.caseSensitive ? source : FoldText(source);
    const std::u32string& needle = s.mode.caseSensitive ? s.find : s.findFolded;
    std::u32string out;
    size_t pos = 0;
    while (true) {
        const size_t at = haystack.find(needle, pos);
        if (at == std::u32string::npos)
            break;
        out.append(source, pos, at - pos);
        out += s.with;
        pos = at + needle.size();
    }
    if (pos == 0)
        return text;
    out.append(source, pos, std::u32string::npos);
    return EncodeUtf8(out);
}

std::vector<std::string> ReplaceFieldNames() {
    std::vector<std::string> names;
    for (TagField field : kBoxFieldOrder)
        names.push_back(FieldLabel(field));
    names.push_back(kFileNameField);
    return names;
}

TagOperation ReplaceOperation(ListId list, FieldSet fields, const TextReplacer& replacer) {
    // The old texts come from the list: a file changed since it was read is refused.
    ListFields reads;
    reads.of(list) = fields & FieldSet::Classic();
    TagOperation op{"Replaced", list, [list, fields, replacer](const StepTarget& target) {
                        const std::string& path = target.filePath;
                        if (!HasMp3Extension(path))
                            return;
                        if (list == ListId::v1 && target.cat.v1Tags[size_t(target.index())].noTag) {
                            target.note(kNoV1Tag);
                            return;
                        }
                        TagBoxValues box;
                        for (TagField field : kBoxFieldOrder) {
                            if (!fields.has(field))
                                continue;
                            const std::string old =
                                target.cat.cellText(list, target.row, ColumnOfField(field));
                            const std::string now = replacer.apply(old);
                            if (now != old)
                                SetBoxField(box, list, field, now, target.namePath);
                        }
                        if (box.ticked.empty())
                            return;
                        MakeWritable(path);
                        WriteBoxFields(list, box, path);
                    }};
    op.reads = ReadsOfEveryRow(reads);
    return op;
}

std::vector<FilePlan> PlanReplaceInNames(const TrackCatalogue& cat, ListId list,
                                         const std::vector<int>& rows,
                                         const TextReplacer& replacer) {
    std::vector<FilePlan> plans =
        PlanRenamesOfRows(cat, list, rows, [&](int row, const PlannedPaths& planned) {
            FilePlan plan;
            plan.path = RowPath(cat, list, row);
            const std::string folder = FolderPrefix(plan.path);
            const std::string file = BaseName(plan.path);
            const size_t dot = file.rfind('.');
            const size_t cut = dot == std::string::npos || dot == 0 ? file.size() : dot;
            // The name as the list shows it (read in the ID3v1 code page when it is not UTF-8);
            // a name the replace leaves as it is keeps its own bytes.
            const std::string shown = ReadInputText(file.substr(0, cut)).text;
            const std::string name = replacer.apply(shown);
            plan.newPath = name == shown ? plan.path : folder + name + file.substr(cut);
            if (name.empty())
                plan.skipReason = "the new name is empty";
            else if (StripIllegalCharacters(name) != name || name == "." || name == "..")
                plan.skipReason =
                    "the new name \"" + name + "\" holds a character no file name may hold";
            else if (planned.taken(plan.path, plan.newPath))
                plan.skipReason = kTargetExists + plan.newPath;
            return plan;
        });
    // A skipped entry shows no new name.
    for (FilePlan& plan : plans)
        if (plan.skipped())
            plan.newPath.clear();
    return plans;
}

bool ApplyReplaceNamesPlan(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans) {
    return ApplyRenameEntries(ctx, list, plans, "Replaced in Filename");
}

} // namespace tavrin
