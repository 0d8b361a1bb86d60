// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of `tavrin-cli frames` and of the copy in the window's "Show All Frames": fields
// separated by tabs; tabs and line breaks inside a text become spaces.
//   FILE  <path>  <ID3v2.3 | No ID3v2 tag>  <tag bytes>  <frame count>  [<note>]
//   FRAME <id> <description> <language> <encoding> <size> <flags> <value>   one per frame
#include <string>
#include <vector>

#include "tags/id3v2_frame_list.h"

namespace tavrin {

std::string FramesFileLine(const std::string& path, const Id3v2FrameListing& listing);
std::string FrameLine(const Id3v2FrameInfo& frame);

// The column names of a frame line after "FRAME" (the window's table headers).
inline constexpr const char* kFrameColumns[] = {"ID",   "Description", "Language", "Encoding",
                                                "Size", "Flags",       "Value"};
// The texts of a frame's columns, in kFrameColumns order.
std::vector<std::string> FrameCells(const Id3v2FrameInfo& frame);

} // namespace tavrin
