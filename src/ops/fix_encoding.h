// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fix Text Encoding: texts stored as ISO-8859-1 (and, when asked, the ID3v1.1 texts) that are
// really in another single-byte code page ("Ðåàêöèÿ" that is CP1251 "Реакция") are read in
// that code page and written back as the text they are.
#include <string>

#include "ops/batch_plan.h"
#include "platform/codepage.h"

namespace tavrin {

struct FixEncodingOptions {
    SingleByteCodePage from; // the code page the texts really are in
    bool v1 = false;         // the ID3v1.1 texts too
};

// Repairs one file:
//  - ID3v2: every text stored as ISO-8859-1 in a text frame (T***, TXXX description and
//    values), a comment or a lyrics frame (description and text) is decoded in `from` and
//    written in Unicode (UTF-16 in ID3v2.3, UTF-8 in ID3v2.4), with one write; texts already
//    in UTF-16 or UTF-8 and all other frames keep their bytes (Id3v2Changes::recodeLatin1).
//  - ID3v1.1 (with `v1`): the stored bytes of title, artist, album and comment are decoded in
//    `from` and written in the ID3v1 code page of the settings.
// Only values that change are written; a file whose texts all stay is not written at all.
// The file is left as it is (FileError::refused, its reason in the Status) when a text holds
// a byte that is no character of `from`. With `v1`, a repaired ID3v1.1 text the ID3v1 code
// page cannot hold in its field (a character it lacks would become '?') stays as it is and is
// reported (the Status says "OK: ID3v1.1 title left as it is: CP1252 cannot hold ..."); the
// other texts, ID3v2 included, are repaired.
// `target` tells the plan of the changed values the lists do not show (TXXX, descriptions).
void FixTextEncoding(const StepTarget& target, const FixEncodingOptions& options);

// Fix Text Encoding as a tag operation over `list` (batch_plan.h): "Fixed Text Encoding".
TagOperation FixEncodingOperation(ListId list, const FixEncodingOptions& options);

} // namespace tavrin
