// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copy Tags (ID3v1.1 -> ID3v2.x and back) and Synchronize Tags over the selected rows. The
// source values are the texts the lists show for each file (the catalogue), not the file.
#include <string>
#include <string_view>
#include <vector>

#include "ops/batch_loop.h"
#include "ops/batch_plan.h"
#include "tags/tag_fields.h"

namespace tavrin {

enum class CopyDirection : int {
    v1ToV2 = 1, // "Copy ID3v1.1----> ID3v2.x"
    v2ToV1 = 2, // "Copy ID3v1.1<---- ID3v2.x"
};

// The integer at the start of a text: white space, an optional sign, decimal digits ("7/12"
// gives 7, " 5" gives 5, "abc" and "" give 0). Values beyond the int range are clamped.
int LeadingInteger(std::string_view text);

// Copies the `fields` of the file at catalogue `index` (its texts in the source list) into
// the other version of `path`, in the order title, artist, album, year, comment, track, genre.
//  - into ID3v2: a non-empty text replaces the field, an empty one removes its frames (an
//    empty comment removes every comment, with or without description); one write per file;
//  - into ID3v1.1: the trailer is created when missing; texts are cut to the field size; the
//    track is the leading number of the text (outside 0..255 stored as 0); the genre is written
//    only when the text is a name of the genre table; a text the ID3v1 code page cannot hold
//    is not written, and `target` (when given) reports it (Id3v1NotWrittenNote).
// A file without the source tag (the list shows "No ID3v1.1 Tag" / "No ID3v2.x Tag") is left
// as it is: FileError::refused("The file has no ID3v1.1 tag" / "... no ID3v2.x tag").
// Makes the file writable first. Throws FileError.
void CopyTagsOfFile(const TrackCatalogue& cat, CopyDirection direction, int index,
                    const std::string& path, FieldSet fields, const StepTarget* target = nullptr);

// The batch "Copied Tags" over the selected rows of `list`. The preference prompt before a
// copy ("bpromptcopy") is the window's part: it runs before this call and, when the user
// cancels it, this is not called. Returns false when the batch did not run (not ready).
bool CopyTags(BatchContext& ctx, ListId list, const std::vector<int>& rows, CopyDirection direction,
              FieldSet fields);

// Copy Tags as a tag operation (batch_plan.h).
TagOperation CopyOperation(ListId list, CopyDirection direction, FieldSet fields);

// Writes one classic field into the ID3v1.1 trailer (which must exist), as the copy into it
// does: a text cut to its field, the genre by its name in the genre table (nothing for any
// other), the track as the number it starts with. A title, artist, album, year or comment the
// ID3v1 code page cannot hold is not written (its characters would become '?'): returns false.
bool WriteId3v1Field(const std::string& path, TagField field, const std::string& text);
// What a Status and a plan say of such a text: "ID3v1.1 Title not written: CP1252 cannot hold
// \"Реакция\"".
std::string Id3v1NotWrittenNote(TagField field, const std::string& text);

// Fills, field by field, the version where a field is empty from the version where it is not
// (both non-empty: both stay). The ID3v1.1 genre "Other" counts as no genre; an ID3v2 genre
// goes into the trailer only when it is a name of the genre table (exact comparison). The
// track goes by the leading numbers: 0 on one side and not 0 on the other. The ID3v2 tag is
// written once, only when a field of it changed. Makes the file writable first; the trailer
// is created when missing. Throws FileError.
void SyncTagsOfFile(const TrackCatalogue& cat, int index, const std::string& path);

// Synchronize Tags as a tag operation (batch_plan.h).
TagOperation SyncOperation(ListId list);

// The batch "Synchronized Tags" over the selected rows of `list`.
bool SyncTags(BatchContext& ctx, ListId list, const std::vector<int>& rows);

} // namespace tavrin
