// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Case correction: title case by four user-editable rules ([Preferences] "casesymbols",
// "prefixwords", "upperwords", "lowerwords"), and the batch command over a list's rows.
#include <functional>
#include <string>
#include <vector>

#include "ops/batch_loop.h"
#include "ops/batch_plan.h"

namespace tavrin {

class CCaseCorrector {
  public:
    // The default rules.
    CCaseCorrector();
    CCaseCorrector(std::string symbols, std::string prefixWords, std::string upperWords,
                   std::string lowerWords);

    // Capitalise the next letter after these characters (written together).
    std::string symbols;
    // Comma lists: capitalise the letter after these word beginnings; always upper case;
    // always lower case. Entries compare without regard to letter case.
    std::string prefixWords;
    std::string upperWords;
    std::string lowerWords;

    // The corrected text: '_' and "%20" become spaces, the text is trimmed, lower-cased, runs of
    // spaces collapse, letters after symbols and prefix words are capitalised, the upper and
    // lower words applied, and the first character capitalised. Letters of every script change
    // case by the Unicode mappings (utf8_case.h): a capitalised letter takes its title case
    // (ǆ gives ǅ, ß gives Ss), a letter of an upper word its upper case, a final capital sigma
    // lowers to ς.
    std::string CorrectCase(const std::string& text) const;
    // The same where a letter may change case only when `canChange(from, to)` allows it
    // (a code page that cannot hold the other case keeps the letter as it is).
    using CaseGuard = std::function<bool(char32_t from, char32_t to)>;
    std::string CorrectCase(const std::string& text, const CaseGuard& canChange) const;

    // A rule list's entries: leading and trailing commas removed, split at commas, each entry
    // trimmed of white space (two commas in a row give an empty entry).
    static std::vector<std::string> SplitRuleList(const std::string& list);
};

struct Settings;
// The rules of the settings ("casesymbols", "prefixwords", "upperwords", "lowerwords").
CCaseCorrector CaseCorrectorFromSettings(const Settings& s);

// The word delimiters of case correction (not a preference): "()[]{} .~`!@#$%^&*-_+=|\:;"<>,?/".
inline constexpr const char* kCaseDelimiters = "()[]{} .~`!@#$%^&*-_+=|\\:;\"<>,?/";

// Whether a letter of an ID3v1 text may change case from `from` to `to`: the code page must
// hold the other case, and a letter within ISO-8859-1 stays within it.
bool Id3v1CaseChange(char32_t from, char32_t to);

// Corrects the case of the tag shown in `row` of `list`, writing only the fields whose text
// changes: from the catalogue's values, the ID3v1.1 title, artist, album and comment (a file
// without a trailer is left alone); or, with one write, every ID3v2 text field in the frame
// it is read from, each value of a multi-value frame on its own, the frame keeping its
// encoding, language and description (Id3v2Changes::fixField).
void CorrectTagCase(TrackCatalogue& cat, ListId list, int row, const std::string& path,
                    const CCaseCorrector& corrector);

// Correct Case of Tags as a tag operation (batch_plan.h).
TagOperation CaseOperation(ListId list, const CCaseCorrector& corrector);

// The batch command "Corrected Case of Tags".
bool CorrectCaseOfTags(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                       const CCaseCorrector& corrector);

} // namespace tavrin
