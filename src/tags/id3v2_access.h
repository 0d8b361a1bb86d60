// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ID3v2.x tag access: reading the fields of the leading ID3v2 tag, changing its frames and
// writing the file. Tags are parsed with TagLib; the file is always written by Tavrin itself
// (in place when the new tag fits the old tag's space, otherwise through AtomicReplace), so a
// crash or a full disk leaves either the old or the new file. What follows the audio (appended
// tags, the ID3v1 trailer) is never touched by an ID3v2 write.
//
// Every function that takes a path throws FileError when the file cannot be opened, read or
// written. A malformed tag never throws: it reads as what could be parsed safely.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"
#include "tags/tag_fields.h"
#include "tags/track_records.h"

namespace tavrin {

// The ID3v2 version (3 or 4) a newly created tag gets ([Preferences] ID3v2Version, default 3).
// A file that already has a tag keeps its version (2.2 becomes 2.3). Other values are ignored.
void SetNewId3v2Version(int version);
int NewId3v2Version();

// ---- Reading -------------------------------------------------------------------------------

// Where the audio starts: the size of the leading ID3v2 tag from the file's first bytes
// (header+frames+padding(+footer)), 0 when the bytes do not start with a valid ID3v2 header.
// A declared size that runs into the audio ends where a frame header confirmed by the next
// one starts after the frames. Needs Id3v2TagSizeNeeds(...) bytes; fewer give the declared
// size. The load, the MPEG analysis and every writer take the tag's extent from here.
uint64_t Id3v2TagSize(const uint8_t* head, size_t size);
// The number of leading bytes Id3v2TagSize needs (the declared tag and a few bytes after it),
// from at least the first 10; 0 without a tag.
uint64_t Id3v2TagSizeNeeds(const uint8_t* head, size_t size);

// Fields from a complete tag image (the bytes from the header on, `size` >= the tag size;
// fewer bytes read as what they hold). `lyricsAfterAudio`: the file has lyrics in a Lyrics3
// tag after the audio (ParseAppendedTags(...).lyrics not empty); they count for noLyrics as
// the folder scan wants it. With no tag in the bytes: empty texts, noTag 1, noPicture 1, and
// noLyrics 1 unless `lyricsAfterAudio`.
// Plain text and comment frames are decoded by Tavrin itself (tags/id3v2_plain_text.h); other
// frames, and frames with compression, encryption, unsynchronisation or a data length
// indicator, are read by TagLib.
Id3v2Fields ParseId3v2Fields(const uint8_t* tag, size_t size, bool lyricsAfterAudio);
// The same view with every frame read by TagLib: the reference ParseId3v2Fields is held to.
Id3v2Fields ParseId3v2FieldsWithTagLib(const uint8_t* tag, size_t size, bool lyricsAfterAudio);

// Path-based: reads the leading tag of the file. `withAppendedLyrics` true is the load view
// (Lyrics3 lyrics after the audio count for noLyrics), false the single-row refresh view
// (ID3v2 only).
Id3v2Fields ReadId3v2Fields(const std::string& path, bool withAppendedLyrics);

// The number of bytes of the leading ID3v2 tag (header, frames, padding, footer), never more
// than the file's length; 0 when the file does not start with an ID3v2 tag.
uint64_t PrependedTagSize(const std::string& path);

// True when the file starts with a valid ID3v2 header.
bool HasId3v2Tag(const std::string& path);

// The first USLT text of the tag ("" when none): what the lyrics page shows.
std::string GetLyrics(const std::string& path);

// The first APIC of a picture type (0..20): its data, MIME type and description.
struct Id3v2Picture {
    bool found = false;
    std::vector<uint8_t> data;
    std::string mimeType;
    std::string description;
    // The picture types of every APIC of the tag, in tag order (with repeats).
    std::vector<int> typesInTag;
};
Id3v2Picture GetPictureOfType(const std::string& path, int pictureType);

// ---- Changing ------------------------------------------------------------------------------

// Which comments an empty comment text removes: the tag edit box removes only those with an
// empty description; the copy from ID3v1.1 removes every COMM frame.
enum class CommentRemoval { emptyDescription, all };

// Case correction of one text: `latin1` says that the frame holding it is ISO-8859-1, so the
// result must stay within ISO-8859-1 (the frame keeps its encoding).
using Id3v2TextFix = std::function<std::string(const std::string& text, bool latin1)>;

// Repair of mis-encoded text: the bytes of a text stored as ISO-8859-1 -> the UTF-8 text they
// really are (decoded in another code page); nullopt when they are not text in it.
using Id3v2Recode = std::function<std::optional<std::string>(std::string_view bytes)>;
// One value a repair changed: where it is (a frame: "TIT2", "COMM"; a described frame's text:
// "TXXX \"MOOD\"", "COMM \"desc\""; a description: "TXXX description"), its text before (as
// TagLib shows the frame) and after.
struct Id3v2RecodedText {
    std::string where;
    std::string oldText;
    std::string newText;
};

// A list of changes applied to one file with one read and one write, in the order given.
// A field write that would leave the field's frames as they are changes nothing and keeps
// every byte of the tag: the field's one frame (the one the write would fill) holds the text
// already, or an empty text finds no frame to remove. What the lists show is not the test: an
// artist shown from TPE2 is still written into a TPE1, "One" written over two TIT2 frames
// "One" and "Two" leaves one.
class Id3v2Changes {
  public:
    // The field write: a non-empty text goes into the field's first frame (artist: TPE1;
    // comment: the first comment without description), which keeps its place, language and
    // description (and its text encoding when that can hold the text); the field's other frames
    // are removed (artist: the other TPE1 - album artist TPE2, TPE3 and composer TCOM are
    // never touched; comment: the other comments `removal` names). Without such a frame one is
    // attached (comment: language "XXX", empty description; track and genre: the text exactly
    // as given). An empty text removes the field's frames.
    Id3v2Changes& setField(TagField field, const std::string& text,
                           CommentRemoval removal = CommentRemoval::emptyDescription);
    // The adders (format tagging): like setField, but an empty text changes nothing. The
    // comment adder replaces only the description-less comments.
    Id3v2Changes& addField(TagField field, const std::string& text);
    // Removes every frame of the field (comment: as `removal` says).
    Id3v2Changes& removeField(TagField field,
                              CommentRemoval removal = CommentRemoval::emptyDescription);
    // Case correction: every value of the frame the field is read from (each value of a
    // multi-value frame on its own) goes through `fix`; the frame changes in place, keeping its
    // encoding, language and description, and only when a value changed. A comment with a
    // description (players' technical comments) is left alone; nothing is ever attached.
    Id3v2Changes& fixField(TagField field, Id3v2TextFix fix);
    // Repair of mis-encoded text: every text stored as ISO-8859-1 in a text frame (T***,
    // TXXX: description and values), a comment or a lyrics frame (COMM, USLT: description and
    // text) is taken as bytes of the code page `recode` decodes. A frame whose texts change
    // is written in Unicode (UTF-16 in ID3v2.3, UTF-8 in ID3v2.4) and keeps its place,
    // language and description; frames stored in UTF-16 or UTF-8, and every other frame
    // (URLs, pictures, ...), keep their bytes. Bytes that are not text in the code page
    // leave the file as it is: the write is refused naming the frame and `codePage`.
    // `changed` (may be null) is told every value that changes.
    Id3v2Changes& recodeLatin1(const std::string& codePage, Id3v2Recode recode,
                               std::vector<Id3v2RecodedText>* changed = nullptr);
    // Lyrics: trailing white space is cut; a non-empty text goes into the first USLT (which
    // keeps its language and description; without one a USLT with language "XXX" and an empty
    // description is attached) and every other USLT is removed; an empty text removes them
    // all. A text equal to the first USLT's (both cut) changes nothing.
    Id3v2Changes& setLyrics(const std::string& text);
    Id3v2Changes& removeLyrics();
    // Removes the first APIC of the same picture type, then attaches the new one.
    Id3v2Changes& addPicture(std::vector<uint8_t> data, const std::string& mimeType,
                             int pictureType, const std::string& description);
    Id3v2Changes& removePictures();                   // every APIC
    Id3v2Changes& removePictureType(int pictureType); // the first APIC of that type
    // A user text (TXXX) by its description, letter case ignored in the match: a non-empty
    // text goes into the first such frame (which keeps its place and gets `description` as
    // given) and the other ones are removed; without one a TXXX is attached. An empty text
    // removes them all. A tag whose one such frame already has this description and text
    // keeps its bytes.
    Id3v2Changes& setUserText(const std::string& description, const std::string& text);
    // Every ReplayGain value: the TXXX frames whose description starts with "REPLAYGAIN_"
    // (any letter case) and every relative volume frame (RVA2).
    Id3v2Changes& removeReplayGain();

    bool empty() const { return changes_.empty(); }

    // Internal representation (read by the writer).
    enum class Kind {
        setField,
        addField,
        removeField,
        fixField,
        setLyrics,
        addPicture,
        removePictures,
        removePictureType,
        recodeLatin1,
        setUserText,     // `mimeType`: the description
        removeReplayGain // TXXX REPLAYGAIN_* and RVA2
    };
    struct Change {
        Kind kind = Kind::setField;
        TagField field = TagField::title;
        CommentRemoval removal = CommentRemoval::emptyDescription;
        std::string text;
        std::vector<uint8_t> data;
        std::string mimeType;
        int pictureType = 0;
        Id3v2TextFix fix;
        Id3v2Recode recode;                               // recodeLatin1 (`text`: the code page)
        std::vector<Id3v2RecodedText>* recoded = nullptr; // recodeLatin1: told what changed
    };
    const std::vector<Change>& changes() const { return changes_; }

  private:
    std::vector<Change> changes_;
};

// Applies the changes to the file's ID3v2 tag and writes the file once. Returns true when
// the file was written; false when nothing changed (a file without a tag gets none when no
// frame is attached) or the name fails HasMp3Extension. The caller makes the file writable
// first (MakeWritable). Frames the changes do not touch are kept byte for byte.
// Throws FileError on a file error, and FileError::refused (cause causeInvalidFile, errno
// ENOTSUP, a reason such as "Tag left unchanged: frame CRM cannot be written as ID3v2.3") when a
// frame could not be carried into the new tag (an ID3v2.2 frame with no ID3v2.3 form, an
// encrypted frame in a tag that must be rendered again): the file is then left as it is,
// never a frame lost. A tag that declares more bytes than the file holds, or whose frames and
// padding run over the audio (bytes after its frames that are no frames, and no audio frame
// after the tag), is never rewritten: the new tag would hold the audio. That write is refused
// with NoAudioAfterId3v2Tag(path, "tag left unchanged").
bool ApplyId3v2Changes(const std::string& path, const Id3v2Changes& changes);

// The refusal of a change that finds no audio after the leading ID3v2 tag (the cause
// causeInvalidFile): "No audio frame found after the ID3v2 tag; " + `outcome` ("nothing
// removed", "tag left unchanged").
FileError NoAudioAfterId3v2Tag(const std::string& path, const std::string& outcome);

// Converts the file's leading tag to ID3v2.`version` (3 or 4) and writes the file once. The
// dates map (TDRC "YYYY-MM-DDTHH:MM" <-> TYER "YYYY", TDAT "DDMM", TIME "HHMM"; TDOR <->
// TORY), TIPL <-> IPLS; in ID3v2.3 the values of a multi-value text join with " / " ("(17)"
// for a genre number) and UTF-8 / UTF-16BE texts become UTF-16. A frame whose content is the
// same in both versions keeps its data bytes. A frame that has no form in the target version
// (TSOP, RVA2 in ID3v2.3; RVAD, a TDAT that does not fit in ID3v2.4) is kept as it is and
// named in `kept`; one that cannot be carried (encrypted and in need of rendering) refuses
// the file as ApplyId3v2Changes does, and so does a tag over the audio. A file without a
// tag, or with a tag already of that version, is not touched (`written` false); nor is a
// name that fails HasMp3Extension.
struct Id3v2Conversion {
    int from = 0; // the tag's version before (0: no tag)
    bool written = false;
    std::vector<std::string> kept; // frame ids, each once, in tag order
};
Id3v2Conversion ConvertId3v2Version(const std::string& path, int version);

// Single-change conveniences over ApplyId3v2Changes.
bool SetId3v2TextField(const std::string& path, TagField field, const std::string& text,
                       CommentRemoval removal = CommentRemoval::emptyDescription);
bool AddLyrics(const std::string& path, const std::string& text); // setLyrics
bool RemoveLyrics(const std::string& path);
bool AddPicture(const std::string& path, const std::vector<uint8_t>& data,
                const std::string& mimeType, int pictureType, const std::string& description);
bool RemovePictures(const std::string& path);
bool RemovePictureType(const std::string& path, int pictureType);
// Removes the description-less comments (the tag edit box) or every comment (the copy).
bool RemoveComments(const std::string& path, CommentRemoval removal);

} // namespace tavrin
