// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Convert ID3v2 to 2.3 / to 2.4 over the selected rows of the ID3v2.x list.
#include <string>

#include "ops/batch_plan.h"

namespace tavrin {

// The skip reasons of a conversion: the file has no ID3v2 tag, or its tag is already of the
// version asked for ("already ID3v2.3").
inline constexpr const char* kNoV2Tag = "no ID3v2 tag";
std::string AlreadyVersionReason(int version);

// "Converted to ID3v2.3": each file's leading tag is written again as ID3v2.`version` (3 or 4)
// by ConvertId3v2Version; a file without a tag or already of that version is left byte for
// byte as it is (skipped in the plan; "OK: already ID3v2.3" in its Status). Frames kept without a
// form in that version are said in the file's Status
// ("OK: kept TSOP, RVA2 (no ID3v2.3 form)") and in the plan.
// `list`: the list whose selected rows are converted (the ID3v2.x list from tavrin-cli).
TagOperation ConvertVersionOperation(int version, ListId list = ListId::v2);

} // namespace tavrin
