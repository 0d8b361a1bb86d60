// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tavrin's own reading of the texts the lists show: the text of a plain text frame (T***) and
// the description and text of a comment (COMM), decoded straight from the tag's bytes into
// UTF-8, giving exactly what TagLib gives for the same bytes (values of a multi-value frame
// joined by one space, a UTF-16 value without its own byte order mark read in the order of the
// frame's first value, the text cut at its first NUL, trailing NULs ignored). No heap memory is
// used beyond what the output strings need.
//
// The readers decline (return false, leaving nothing useful in the outputs) where only TagLib
// can say what the bytes read as: an unknown text encoding, UTF-8 that is not valid, a UTF-16
// surrogate without its pair. The caller then hands the frame to TagLib.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin {

// The data of a text frame (after the frame header: encoding byte and text). `out` may be null
// to learn only whether the frame can be read; otherwise the text is appended to it.
bool ReadPlainTextFrame(const uint8_t* data, size_t size, std::string* out);

// The data of a comment frame (encoding byte, language, description, text). Null outputs are
// skipped; the others are appended to.
bool ReadPlainCommentFrame(const uint8_t* data, size_t size, std::string* description,
                           std::string* text);

} // namespace tavrin
