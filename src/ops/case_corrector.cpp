// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/case_corrector.h"

#include <algorithm>
#include <utility>

#include "catalogue/settings_store.h"
#include "platform/codepage.h"
#include "platform/file_ops.h"
#include "platform/utf8_case.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {

namespace {

// Bytes of a multi-byte UTF-8 character never equal one of these, so trimBlanks can work on bytes
// without cutting a character.
bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The search resumes after the inserted text, so a replacement is not scanned again. `from` must
// not be empty, or the loop would never end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

std::u32string lowered(std::u32string s) {
    for (char32_t& c : s)
        c = LowerChar(c);
    return s;
}

std::string trimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(char32_t(s[b])))
        ++b;
    while (e > b && isBlank(char32_t(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

} // namespace

CCaseCorrector::CCaseCorrector()
    : symbols(kDefaultCaseSymbols), prefixWords(kDefaultPrefixWords),
      upperWords(kDefaultUpperWords), lowerWords(kDefaultLowerWords) {}

// All four rules are plain strings, so arguments in the wrong order still compile; keep the order
// symbols, prefixes, upper, lower.
CCaseCorrector::CCaseCorrector(std::string s, std::string p, std::string u, std::string l)
    : symbols(std::move(s)), prefixWords(std::move(p)), upperWords(std::move(u)),
      lowerWords(std::move(l)) {}

CCaseCorrector CaseCorrectorFromSettings(const Settings& s) {
    return CCaseCorrector(s.casesymbols, s.prefixwords, s.upperwords, s.lowerwords);
}

std::vector<std::string> CCaseCorrector::SplitRuleList(const std::string& list) {
    size_t b = list.find_first_not_of(',');
    std::string t = b == std::string::npos ? std::string() : list.substr(b);
    while (!t.empty() && t.back() == ',')
        t.pop_back();
    // The comma added here lets the loop close the last entry like the others: "a, b" gives "a"
    // and "b", and an empty list gives one empty entry.
    t += ',';
    std::vector<std::string> entries;
    size_t start = 0, comma;
    while ((comma = t.find(',', start)) != std::string::npos) {
        entries.push_back(trimBlanks(t.substr(start, comma - start)));
        start = comma + 1;
    }
    return entries;
}

std::string CCaseCorrector::CorrectCase(const std::string& text) const {
    return CorrectCase(text, CaseGuard());
}

std::string CCaseCorrector::CorrectCase(const std::string& text, const CaseGuard& canChange) const {
    if (text.empty())
        return text;
    // The full mapping of one letter, or the letter as it is when the guard refuses any
    // letter of it.
    using Mapper = void (*)(std::u32string&, char32_t);
    auto appendGuarded = [&](std::u32string& out, char32_t from, const std::u32string& to) {
        bool allowed = true;
        if (canChange)
            for (char32_t t : to)
                if (t != from && !canChange(from, t))
                    allowed = false;
        if (allowed)
            out += to;
        else
            out += from;
    };
    auto appendMapped = [&](std::u32string& out, char32_t from, Mapper map) {
        std::u32string to;
        map(to, from);
        appendGuarded(out, from, to);
    };
    std::string s = text;
    replaceAll(s, "_", " ");
    replaceAll(s, "%20", " ");
    const std::u32string original = DecodeUtf8(trimBlanks(s));
    std::u32string u;
    u.reserve(original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        std::u32string to;
        AppendLower(to, original[i], FinalSigmaAt(original, i));
        appendGuarded(u, original[i], to);
    }

    // Collapse spaces: a space and all white space directly after it become one space.
    std::u32string c;
    for (size_t i = 0; i < u.size();) {
        c += u[i];
        if (u[i] == ' ') {
            ++i;
            while (i < u.size() && isBlank(u[i]))
                ++i;
        } else {
            ++i;
        }
    }
    u = std::move(c);

    // What becomes of each letter of the lower-case text: kept, capitalised (its title case:
    // ǆ gives ǅ) or upper-cased (upper words). The rules below look at the letters as they
    // would show (`shown`), one letter for one, as they always have.
    enum Mark : unsigned char { keep, capital, upper };
    std::vector<unsigned char> mark(u.size(), keep);
    auto guardedChar = [&](char32_t from, char32_t to) {
        return (to == from || !canChange || canChange(from, to)) ? to : from;
    };
    auto shown = [&](size_t i) {
        switch (mark[i]) {
        case capital:
            return guardedChar(u[i], TitleChar(u[i]));
        case upper:
            return guardedChar(u[i], UpperChar(u[i]));
        default:
            return u[i];
        }
    };
    auto capitalise = [&](size_t i) {
        if (mark[i] == keep)
            mark[i] = capital;
    };

    // Capitalise after symbols (the space always counts).
    std::u32string sym = DecodeUtf8(trimBlanks(symbols));
    sym += U' ';
    for (size_t i = 0; i + 1 < u.size(); ++i)
        if (sym.find(shown(i)) != std::u32string::npos)
            capitalise(i + 1);

    // Words between the delimiters; the entries lower-cased as the text was.
    const std::u32string delimiters = DecodeUtf8(kCaseDelimiters);
    std::vector<std::u32string> prefixes, uppers, lowers;
    for (const std::string& e : SplitRuleList(prefixWords))
        prefixes.push_back(lowered(DecodeUtf8(Utf8Lower(e))));
    for (const std::string& e : SplitRuleList(upperWords))
        uppers.push_back(lowered(DecodeUtf8(Utf8Lower(e))));
    for (const std::string& e : SplitRuleList(lowerWords))
        lowers.push_back(lowered(DecodeUtf8(Utf8Lower(e))));

    auto fixWord = [&](size_t begin, size_t end) {
        auto word = [&] {
            std::u32string w;
            for (size_t k = begin; k < end; ++k)
                w += shown(k);
            return w;
        };
        for (const std::u32string& e : prefixes)
            if (e.size() < end - begin && lowered(word().substr(0, e.size())) == e)
                capitalise(begin + e.size());
        const std::u32string low = lowered(word());
        if (std::find(lowers.begin(), lowers.end(), low) != lowers.end())
            std::fill(mark.begin() + long(begin), mark.begin() + long(end), keep);
        if (std::find(uppers.begin(), uppers.end(), low) != uppers.end())
            std::fill(mark.begin() + long(begin), mark.begin() + long(end), upper);
    };

    size_t i = 0;
    while (i < u.size()) {
        if (delimiters.find(u[i]) != std::u32string::npos) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < u.size() && delimiters.find(u[end]) == std::u32string::npos)
            ++end;
        fixWord(i, end);
        i = end;
    }
    if (!u.empty())
        capitalise(0);

    std::u32string out;
    out.reserve(u.size());
    for (size_t k = 0; k < u.size(); ++k) {
        if (u[k] == 0x307 && k > 0 && mark[k - 1] != keep && !out.empty() && out.back() == 'I' &&
            (!canChange || canChange(u[k - 1], 0x130)))
            out.back() = 0x130; // İ lowered to i and a combining dot, capitalised again: İ
        else if (mark[k] == capital)
            appendMapped(out, u[k], &AppendTitle);
        else if (mark[k] == upper)
            appendMapped(out, u[k], &AppendUpper);
        else
            out += u[k];
    }
    return EncodeUtf8(out);
}

namespace {

// An ISO-8859-1 frame keeps its encoding: its letters stay within ISO-8859-1.
bool Latin1CaseChange(char32_t, char32_t to) {
    return to <= 0xFF;
}

} // namespace

bool Id3v1CaseChange(char32_t from, char32_t to) {
    // Other programs read ID3v1 as ISO-8859-1: a letter they read right stays one they read
    // right (the Windows-1252 "\xFF" for y-diaeresis never becomes the upper-case "\x9F").
    if ((from <= 0xFF) != (to <= 0xFF))
        return false;
    if (from < 0x80 && to < 0x80)
        return true;
    // A letter the code page lacks does not survive encoding and decoding, so comparing the round
    // trip with the original finds it.
    const std::string letter = EncodeUtf8(std::u32string(1, to));
    return Id3v1Decode(Id3v1Encode(letter)) == letter;
}

void CorrectTagCase(TrackCatalogue& cat, ListId list, int row, const std::string& path,
                    const CCaseCorrector& corrector) {
    const int index = cat.indexOfRow(list, row);
    if (list == ListId::v1) {
        const Id3v1Fields f = cat.v1Tags[size_t(index)];
        if (f.noTag)
            return; // a file without a trailer gets none
        using Writer = int (*)(const std::string&, std::string_view);
        const std::pair<const std::string*, Writer> fields[] = {
            {&f.title, &CId3v1File::WriteTitle},
            {&f.artist, &CId3v1File::WriteArtist},
            {&f.album, &CId3v1File::WriteAlbum},
            {&f.comment, &CId3v1File::WriteComment},
        };
        for (const auto& [text, write] : fields) {
            const std::string corrected = corrector.CorrectCase(*text, Id3v1CaseChange);
            if (corrected != *text)
                write(path, corrected);
        }
        return;
    }
    MakeWritable(path);
    const Id3v2TextFix fix = [&](const std::string& text, bool latin1) {
        return latin1 ? corrector.CorrectCase(text, Latin1CaseChange) : corrector.CorrectCase(text);
    };
    Id3v2Changes changes;
    for (TagField field : {TagField::title, TagField::artist, TagField::album, TagField::year,
                           TagField::comment, TagField::genre, TagField::track})
        changes.fixField(field, fix);
    ApplyId3v2Changes(path, changes);
}

TagOperation CaseOperation(ListId list, const CCaseCorrector& corrector) {
    TagOperation op{"Corrected Case of Tags", list, [list, corrector](const StepTarget& target) {
                        if (list == ListId::v1)
                            target.noteMissingV1Tag();
                        CorrectTagCase(target.cat, list, target.row, target.filePath, corrector);
                    }};
    // The fields whose case is corrected: the user chose to correct what the list showed.
    ListFields reads;
    reads.of(list) = list == ListId::v1 ? FieldSet::Of(TagField::title)
                                              .with(TagField::artist)
                                              .with(TagField::album)
                                              .with(TagField::comment)
                                        : FieldSet::Classic();
    op.reads = ReadsOfEveryRow(reads);
    return op;
}

bool CorrectCaseOfTags(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                       const CCaseCorrector& corrector) {
    return RunTagOperation(ctx, CaseOperation(list, corrector), rows);
}

} // namespace tavrin
