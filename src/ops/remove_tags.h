// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Remove Tags (what the current tab shows: the ID3v1.1 trailer, the ID3v2 tag, the lyrics or
// every picture), Remove All Non-ID3 Tags and Clean ID3v1.1 Tags over the selected rows.
#include <cstdint>
#include <string>
#include <vector>

#include "ops/batch_loop.h"
#include "ops/write_tags.h" // MainTab

namespace tavrin {

// The status texts of Remove Tags by tab.
std::string RemoveTagsLabel(MainTab tab);

// Cuts the first `count` bytes of the file (the ID3v2 tag and whatever lies before the first
// audio frame) in one crash-safe step. The count is the header position the list shows; the
// cut is made only when an MPEG frame header begins there in the file as it is now, so a file
// changed since the list read it never loses audio: it is left alone and a FileError
// (causeInvalidFile) is thrown. A count of 0 changes nothing. Returns true when it cut.
bool StripToHeaderPosition(const std::string& path, uint64_t count);

// What Remove All Non-ID3 Tags tells (plan NOTE, Status after "OK: ") of an APEv2 tag that holds
// mp3gain's undo data: mp3gain can no longer put back the audio it changed.
inline constexpr const char* kMp3GainUndoDropped =
    "the APEv2 tag held mp3gain's undo data (MP3GAIN_UNDO)";

// Remove Tags on `tab`, Remove All Non-ID3 Tags and Clean ID3v1.1 Tags as tag operations
// (batch_plan.h).
TagOperation RemoveTagsOperation(MainTab tab);
TagOperation RemoveNonId3Operation(ListId list);
TagOperation CleanId3v1Operation(ListId list);
// "Removed Extra ID3v2 Tags": the ID3v2 tags stacked after the first one are cut out
// (RemoveStackedId3v2Tags); the first tag and the audio keep their bytes. A file without
// stacked tags is not touched.
TagOperation RemoveExtraId3v2Operation(ListId list);

// Remove Tags on `tab` over `rows` (the selected rows of the tab's list):
//  0 "Removed All Tags": the ID3v1.1 trailer is cut off;
//  1 "Removed All Tags": the bytes before the header position of the row's HeaderPosition
//    cell are cut (StripToHeaderPosition); "0 bytes" leaves the file unchanged: no error
//    when the file has no ID3v2 tag, the Status "ERROR: No audio frame found after the ID3v2
//    tag; nothing removed" when it has one (cutting would remove all the file holds);
//  2 "Removed All Lyrics": every lyrics frame;  3 "Removed All Pictures": every picture.
// Returns false when the batch did not run (not ready).
bool RemoveTags(BatchContext& ctx, MainTab tab, const std::vector<int>& rows);

// "Removed All Non-ID3 Tags": Lyrics3, APEv2 and MusicMatch tags after the audio are cut; the
// ID3v1.1 trailer that ended the file and an appended ID3v2 tag stay (RemoveNonId3Tags).
bool RemoveNonId3TagsOfSelection(BatchContext& ctx, ListId list, const std::vector<int>& rows);

// "Cleaned ID3v1.1 Tags": the padding of each trailer text field becomes zero bytes; a file
// without a trailer is only made writable.
bool CleanId3v1Tags(BatchContext& ctx, ListId list, const std::vector<int>& rows);

} // namespace tavrin
