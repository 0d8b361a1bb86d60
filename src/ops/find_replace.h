// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find and replace over tag fields and file names: a plain text (letter case ignored unless
// asked, by the Unicode case folding) or a regular expression (RE2: linear in the length of
// the text, over Unicode characters) with capture groups.
//
//   TextReplacer replacer(find, with, {.regex = true});   // throws ReplaceError
//   TagOperation op = ReplaceOperation(ListId::v2, FieldSet::Of(TagField::title), replacer);
//   PlanTagOperation / RunTagOperation (batch_plan.h)
//   std::vector<FilePlan> names = PlanReplaceInNames(cat, list, rows, replacer);
//   ApplyReplaceNamesPlan(ctx, list, names);  // renames, never replacing a file
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ops/batch_loop.h"
#include "ops/batch_plan.h"
#include "tags/tag_fields.h"

namespace tavrin {

// A find text that cannot be used (empty, not a valid regular expression, or one the engine
// does not run: a reference back to a group, lookahead or lookbehind, a repeat count over
// 1000, too large a program), or a replacement naming a group the expression does not have;
// what() names the pattern and says why.
class ReplaceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ReplaceMode {
    bool regex = false;         // `find` is a regular expression (RE2's syntax)
    bool caseSensitive = false; // letter case counts (Unicode letters too)
};

// Replaces every occurrence of `find` in a UTF-8 text. Without regard to letter case, texts
// compare case-folded (FoldChar, as the filter compares them; a regular expression folds
// the same way). With a regular expression, `with` may name the groups matched: \0 .. \9 or
// $0 .. $99, $& the whole match, \\ a backslash, $$ a dollar sign; `.` and classes match
// whole characters, never a part of one, and \w a letter, mark or digit of any script or '_'
// (\b is a boundary of ASCII words). An empty match is replaced too, and the next search
// starts a character later. A plain `with` is used as it is.
class TextReplacer {
  public:
    TextReplacer(const std::string& find, const std::string& with, ReplaceMode mode);
    ~TextReplacer();
    TextReplacer(const TextReplacer&);
    std::string apply(const std::string& text) const;

  private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

// The field names --field takes and the dialog offers, in box order, then "FileName".
std::vector<std::string> ReplaceFieldNames();
inline constexpr const char* kFileNameField = "FileName";

// The batch "Replaced" over the tag of `list`: each field of `fields` whose text changes gets
// the new text (an ID3v1.1 genre must then be a name of the genre list and a track a number
// 0..255, or the file fails with the reason). A file without an ID3v1.1 tag is left alone.
TagOperation ReplaceOperation(ListId list, FieldSet fields, const TextReplacer& replacer);

// The new name of each file (in list order): the replacement applied to its name without the
// extension. Skipped, with the reason, when another file holds the name (as the plan sees it),
// when the name comes out empty, or when it holds a character no file name may hold.
std::vector<FilePlan> PlanReplaceInNames(const TrackCatalogue& cat, ListId list,
                                         const std::vector<int>& rows,
                                         const TextReplacer& replacer);
// The batch "Replaced in Filename" over the entries given: renames each (the safe move: an
// existing file is never replaced; a name taken meanwhile fails that file); a skipped entry
// fails with its reason and is not touched.
bool ApplyReplaceNamesPlan(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans);

} // namespace tavrin
