#pragma once
// Case correction: title case by four user-editable rules ([Preferences] "casesymbols",
// "prefixwords", "upperwords", "lowerwords"), and the batch command over a list's rows.
#include <string>
#include <vector>

#include "ops/batch_loop.h"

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
    // lower words applied, and the first character capitalised. Letters beyond ASCII change
    // case too (Latin, Greek, Cyrillic).
    std::string CorrectCase(const std::string& text) const;

    // A rule list's entries: leading and trailing commas removed, split at commas, each entry
    // trimmed of white space (two commas in a row give an empty entry).
    static std::vector<std::string> SplitRuleList(const std::string& list);
};

struct Settings;
// The rules of the settings ("casesymbols", "prefixwords", "upperwords", "lowerwords").
CCaseCorrector CaseCorrectorFromSettings(const Settings& s);

// The word delimiters of case correction (not a preference): "()[]{} .~`!@#$%^&*-_+=|\:;"<>,?/".
inline constexpr const char* kCaseDelimiters = "()[]{} .~`!@#$%^&*-_+=|\\:;\"<>,?/";

// Corrects the case of the tag shown in `row` of `list`: from the catalogue's values, the
// ID3v1.1 title, artist, album and comment (the trailer is created when missing), or every
// ID3v2 text field with one write (an empty value changes nothing).
void CorrectTagCase(TrackCatalogue& cat, ListId list, int row, const std::string& path,
                    const CCaseCorrector& corrector);

// The batch command "Corrected Case of Tags".
bool CorrectCaseOfTags(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                       const CCaseCorrector& corrector);

} // namespace tavrin
