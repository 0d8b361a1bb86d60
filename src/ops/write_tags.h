// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Write Tags: the tag edit box's ticked fields into every selected file (mass tagging), with
// or without the custom formats, and the lyrics and the picture into the ID3v2 tags of the
// selected files. Every operation runs the shared batch loop (RunBatch): the ready guard,
// the progress, the per-row Status and the refresh of both lists.
//
// The window fills the plain inputs below from its widgets; tavrin-cli fills them from flags.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/batch_loop.h"
#include "ops/batch_plan.h"
#include "ops/custom_format_ops.h"
#include "platform/file_error.h"
#include "tags/tag_fields.h"

namespace tavrin {

// The four tabs of the main window. Tab 0 works on the ID3v1.1 list, the others on the
// ID3v2.x list.
enum class MainTab : int { id3v1 = 0, id3v2 = 1, lyrics = 2, picture = 3 };

// The list a tab's batch operations work on (the current list).
inline ListId ListOfTab(MainTab tab) {
    return tab == MainTab::id3v1 ? ListId::v1 : ListId::v2;
}

// The contents of one tag edit box. A field is written only when its check box is both
// ticked and enabled (the window disables the boxes of the fields a format supplies).
struct TagBoxValues {
    // The text of every field (the ID3v2.x box's genre and track as typed, written as they
    // are: "7/12", "(17)"; the added fields album artist ... URL only in the ID3v2.x box).
    FieldTexts texts;
    // ID3v1.1 box: the genre number of the chosen genre (-1: none, nothing is written) and
    // the track number (a number outside 0..255 is stored as 0).
    int genreNumber = -1;
    int trackNumber = 0;

    FieldSet ticked;
    FieldSet enabled = FieldSet::All();
    // The fields the box shows as "<keep>": their values differ among the selected files and
    // the user has not typed into them. They are never written, whatever their ticks.
    FieldSet kept;
    // ID3v2.x box ("Also write the ID3v1.1 tag"): the written classic fields go into the
    // ID3v1.1 trailer too (made when missing), as Copy ID3v2.x -> ID3v1.1 writes them; a text
    // the ID3v1 code page cannot hold is left out there (TextsId3v1CannotHold).
    bool alsoV1 = false;

    // The fields that are written: ticked and enabled, and not kept.
    FieldSet written() const { return ticked & enabled & ~kept; }
};

// The text of a field in the box (the ID3v2.x box's texts: genre and track as typed).
inline const std::string& BoxText(const TagBoxValues& box, TagField field) {
    return box.texts[field];
}
inline std::string& BoxText(TagBoxValues& box, TagField field) {
    return box.texts[field];
}

// The name of a field as the tag edit box labels it ("Title", ... "Track", "Album Artist").
std::string FieldLabel(TagField field);
// The labels of the fields in box order, joined by ", " ("Album, Year, Genre").
std::string FieldLabels(FieldSet fields);

// The list column that shows a field (colTitle, ...).
int ColumnOfField(TagField field);

// Ticks a field of the box with a text as a list shows it. On the ID3v1.1 list a genre must
// be a name of the genre list and a track a number 0..255 (leading zeros allowed), or empty
// (no genre, track 0); anything else throws FileError::refused naming `path` and the text.
void SetBoxField(TagBoxValues& box, ListId list, TagField field, const std::string& text,
                 const std::string& path);

// What a tag edit box shows for several selected rows: per field the text common to all of
// them, or, where the rows differ, nothing (`differ` has the field; the box shows "<keep>").
struct CommonFieldTexts {
    std::array<std::string, kTagFieldCount> text; // by TagField
    FieldSet differ;
};
CommonFieldTexts CommonTextsOfRows(const TrackCatalogue& cat, ListId list,
                                   const std::vector<int>& rows);

// Writes the box's written fields (ticked, enabled, not kept) into a file. On the ID3v1.1 list
// each field goes into the trailer in the order title, artist, album, year, comment, genre,
// track (an empty text leaves it all zeros; the trailer must exist); a failure ends the work
// on the file and the fields before it stay written. On the ID3v2.x list every field goes in
// one write (an empty text removes the field's frames; an empty comment removes only the
// comments without description): a refused or failed write leaves every field as it was.
// Throws FileError.
void WriteBoxFields(ListId list, const TagBoxValues& box, const std::string& path);

// The notes (Id3v1NotWrittenNote) of the written texts of an ID3v2.x box with `alsoV1` that
// the ID3v1 code page cannot hold; none without `alsoV1`.
std::vector<std::string> TextsId3v1CannotHold(const TagBoxValues& box);

// Writes the box into one file: makes it writable, on the ID3v1.1 list creates the trailer
// when it is missing (even with no field ticked), writes the box's fields (WriteBoxFields)
// and, when `preserveTimes` is set, puts the modification time back. Used by Mass Tag and by the
// list pages when the user leaves an edited row.
void WriteTagsOfFile(ListId list, const TagBoxValues& box, const std::string& path,
                     bool preserveTimes);

// The same steps, then the file-name step (when "Use Filename Format" is ticked; the name
// less its last four characters) and the folder step (when "Use Directory Format" is
// ticked) of `engine`, whose formats must be those of `use`; then the time stamps.
void WriteTagsOfFileWithFormats(ListId list, const TagBoxValues& box, const std::string& path,
                                const FormatUse& use, CCustomFormat& engine, bool preserveTimes);

// Mass Tag: the batch "Mass Tagged" with WriteTagsOfFile over `rows` (the selected rows of
// `list`). The status line at the end names the fields written ("Status: Mass Tagged 12 of
// 12 Files: Album, Year, Genre"; "no field" when none was). Returns false when it did not run
// (not ready).
bool MassTag(BatchContext& ctx, ListId list, const std::vector<int>& rows, const TagBoxValues& box);

// Lyrics tab: the batch "Tagged Lyrics" over the ID3v2.x list. Trailing white space is cut
// from the text; what is left replaces every lyrics frame (the first keeps its language and
// description; a new one gets language "XXX", no description), and a text of nothing but
// white space removes them all.
bool TagLyrics(BatchContext& ctx, const std::vector<int>& rows, const std::string& lyricsText);

// The picture page's values: the image file to embed, its extension as the page holds it
// (the last four characters of the file name, or a stored MIME type), its picture type
// (0..20), its description and its size (0: no picture).
struct PictureInput {
    std::string pictureFile;
    std::string pictureExt;
    int pictureType = 0;
    std::string pictureDescription;
    uint64_t pictureSize = 0;
};

// Reads a whole image file (to embed it into every selected file). Throws FileError.
std::vector<uint8_t> ReadPictureFile(const std::string& path);

// The refusal of an image that does not decode: "the image cannot be read: PATH: cause".
FileError UnreadableImage(const std::string& path, const std::string& cause);

// Whether an image's bytes may be embedded as a picture of MIME type `mimeType` (what
// PictureMimeType gives): a JPEG or PNG must decode completely, so a cut or damaged one is
// refused; bytes of no image type that the name calls a JPEG or PNG are refused too. Other
// image types (GIF, BMP, WebP, TIFF, or types the bytes do not show) are taken as they are.
// Throws UnreadableImage.
void CheckImageToEmbed(const std::string& path, const std::vector<uint8_t>& data,
                       const std::string& mimeType);

// Picture tab: the batch "Tagged Picture" over the ID3v2.x list. The first picture of the
// same type in each file is replaced by the picture, with the MIME type PictureMimeType gives
// for pictureExt and the image's bytes. The image file is read once; a failure to read it is
// each row's error, also when it does not decode (CheckImageToEmbed). Without a picture
// (pictureSize 0, or an image file that is now empty) no row is touched and the status line says
// that nothing was written.
bool TagPicture(BatchContext& ctx, const std::vector<int>& rows, const PictureInput& picture);
inline constexpr const char* kNoPictureWritten = "Status: No picture to write: nothing was written";

// The fields a format fills (its placeholders; "<Ignore>" fills none): the window locks them
// in the tag edit box while the format is in use. A directory format: those of its levels.
FieldSet FieldsOfFormat(const CFormatPattern& format);
FieldSet FieldsOfFormat(const CDirectoryFormat& format);
// The fields of the formats whose check boxes are ticked.
FieldSet FieldsOfFormats(const FormatUse& use);

// Everything "Write Tags" takes from the window.
struct WriteTagsInput {
    MainTab tab = MainTab::id3v1;
    TagBoxValues v1Box; // the ID3v1.1 tag edit box
    TagBoxValues v2Box; // the ID3v2.x tag edit box
    // The check boxes "Use Filename Format" / "Use Directory Format" and the formats.
    FormatUse formats;
    std::string lyricsText;
    PictureInput picture;
};

// The command "Write Tags" over `rows`, the selected rows of the current list (the list of
// the tab): tabs 0 and 1 tag from the formats when one of the format check boxes is ticked
// (the box's ticked and enabled fields first), else Mass Tag; tab 2 TagLyrics; tab 3
// TagPicture. Returns false when it did not run (not ready). Focus and the box's
// "loaded by program" mark are the window's part.
bool OnWriteTags(BatchContext& ctx, const WriteTagsInput& input, const std::vector<int>& rows);

// The operations above as tag operations (batch_plan.h), for plans and previews:
// Mass Tag of `box` into the tag of `list`;
TagOperation MassTagOperation(ListId list, const TagBoxValues& box);
// the lyrics tab;
TagOperation LyricsOperation(const std::string& lyricsText);
// the picture tab (the image file is read here, once; without a picture the operation has no
// step: it writes nothing);
TagOperation PictureOperation(const PictureInput& picture);
// the command "Write Tags" on the input's tab: with formats the box's fields and then the
// formats, else Mass Tag; the lyrics; the picture.
TagOperation WriteTagsOperation(const WriteTagsInput& input, Notifier& notifier);

} // namespace tavrin
