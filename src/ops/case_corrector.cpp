#include "ops/case_corrector.h"

#include <algorithm>
#include <utility>

#include "catalogue/settings_store.h"
#include "ops/utf8_case.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {

namespace {

bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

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
    if (text.empty())
        return text;
    std::string s = text;
    replaceAll(s, "_", " ");
    replaceAll(s, "%20", " ");
    std::u32string u = DecodeUtf8(trimBlanks(s));
    u = lowered(std::move(u));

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

    // Capitalise after symbols (the space always counts).
    std::u32string sym = DecodeUtf8(trimBlanks(symbols));
    sym += U' ';
    for (size_t i = 0; i + 1 < u.size(); ++i)
        if (sym.find(u[i]) != std::u32string::npos)
            u[i + 1] = UpperChar(u[i + 1]);

    // Words between the delimiters.
    const std::u32string delimiters = DecodeUtf8(kCaseDelimiters);
    std::vector<std::u32string> prefixes, uppers, lowers;
    for (const std::string& e : SplitRuleList(prefixWords))
        prefixes.push_back(lowered(DecodeUtf8(e)));
    for (const std::string& e : SplitRuleList(upperWords))
        uppers.push_back(lowered(DecodeUtf8(e)));
    for (const std::string& e : SplitRuleList(lowerWords))
        lowers.push_back(lowered(DecodeUtf8(e)));

    auto fixWord = [&](std::u32string& word) {
        for (const std::u32string& e : prefixes)
            if (e.size() < word.size() && lowered(word.substr(0, e.size())) == e)
                word[e.size()] = UpperChar(word[e.size()]);
        const std::u32string low = lowered(word);
        if (std::find(lowers.begin(), lowers.end(), low) != lowers.end())
            word = low;
        if (std::find(uppers.begin(), uppers.end(), low) != uppers.end())
            for (char32_t& ch : word)
                ch = UpperChar(ch);
    };

    std::u32string out;
    size_t i = 0;
    while (i < u.size()) {
        if (delimiters.find(u[i]) != std::u32string::npos) {
            out += u[i++];
            continue;
        }
        size_t end = i;
        while (end < u.size() && delimiters.find(u[end]) == std::u32string::npos)
            ++end;
        std::u32string word = u.substr(i, end - i);
        fixWord(word);
        out += word;
        i = end;
    }
    if (!out.empty())
        out[0] = UpperChar(out[0]);
    return EncodeUtf8(out);
}

void CorrectTagCase(TrackCatalogue& cat, ListId list, int row, const std::string& path,
                    const CCaseCorrector& corrector) {
    const int index = cat.indexOfRow(list, row);
    if (list == ListId::v1) {
        const Id3v1Fields f = cat.v1Tags[size_t(index)];
        CId3v1File::CreateTagIfMissing(path);
        CId3v1File::WriteTitle(path, corrector.CorrectCase(f.title));
        CId3v1File::WriteArtist(path, corrector.CorrectCase(f.artist));
        CId3v1File::WriteAlbum(path, corrector.CorrectCase(f.album));
        CId3v1File::WriteComment(path, corrector.CorrectCase(f.comment));
        return;
    }
    MakeWritable(path);
    const Id3v2Fields f = cat.v2Tags[size_t(index)];
    Id3v2Changes changes;
    changes.addField(Id3v2Field::title, corrector.CorrectCase(f.title))
        .addField(Id3v2Field::artist, corrector.CorrectCase(f.artist))
        .addField(Id3v2Field::album, corrector.CorrectCase(f.album))
        .addField(Id3v2Field::year, corrector.CorrectCase(f.year))
        .addField(Id3v2Field::comment, corrector.CorrectCase(f.comment))
        .addField(Id3v2Field::genre, corrector.CorrectCase(f.genre))
        .addField(Id3v2Field::track, corrector.CorrectCase(f.track));
    ApplyId3v2Changes(path, changes);
}

bool CorrectCaseOfTags(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                       const CCaseCorrector& corrector) {
    return RunBatch(ctx, list, rows, "Corrected Case of Tags", [&](BatchItem& item) {
        CorrectTagCase(ctx.cat, list, item.row, item.path, corrector);
    });
}

} // namespace tavrin
