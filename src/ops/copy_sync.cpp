// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/copy_sync.h"

#include <climits>

#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Writes one text field of the trailer (title to comment).
void writeV1Text(const std::string& path, TagField field, const std::string& text) {
    // Genre and track go in as numbers, so their text is converted first: "7/12" is written as
    // track 7.
    switch (field) {
    case TagField::title:
        CId3v1File::WriteTitle(path, text);
        break;
    case TagField::artist:
        CId3v1File::WriteArtist(path, text);
        break;
    case TagField::album:
        CId3v1File::WriteAlbum(path, text);
        break;
    case TagField::year:
        CId3v1File::WriteYear(path, text);
        break;
    case TagField::comment:
        CId3v1File::WriteComment(path, text);
        break;
    case TagField::genre:
        CId3v1File::WriteGenre(path, CId3v1File::GenreNumber(text));
        break;
    case TagField::track:
        CId3v1File::WriteTrack(path, LeadingInteger(text));
        break;
    default: // the trailer has no slot for the added ID3v2 fields
        break;
    }
}

bool isCodePageText(TagField field) {
    return field == TagField::title || field == TagField::artist || field == TagField::album ||
           field == TagField::year || field == TagField::comment;
}

// The fields synchronized by a plain empty or not empty test. Genre and track are left out because
// "Other" and 0 count as empty there.
constexpr std::array<TagField, 5> kTextFields = {TagField::title, TagField::artist, TagField::album,
                                                 TagField::year, TagField::comment};

} // namespace

bool WriteId3v1Field(const std::string& path, TagField field, const std::string& text) {
    if (isCodePageText(field) && !Id3v1CanHold(text))
        return false;
    writeV1Text(path, field, text);
    return true;
}

std::string Id3v1NotWrittenNote(TagField field, const std::string& text) {
    return "ID3v1.1 " + std::string(FieldInfo(field).label) +
           " not written: " + Id3v1CodePageLabel() + " cannot hold \"" + text + "\"";
}

int LeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Once the value has passed INT_MAX, further digits are skipped, so a text of any length
        // cannot overflow long long. "99999999999" stops at 9999999999, which the clamp below
        // turns into INT_MAX.
        if (value <= INT_MAX)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    // Negated while still a long long, so "-2147483648" comes out exactly as INT_MIN.
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void CopyTagsOfFile(const TrackCatalogue& cat, CopyDirection direction, int index,
                    const std::string& path, FieldSet fields, const StepTarget* target) {
    if (!HasMp3Extension(path))
        return; // a file that fails the ".mp3" rule is never changed
    // A tag that is not there has nothing to copy: its empty texts would erase the other tag.
    if (direction == CopyDirection::v1ToV2 && cat.v1Tags[size_t(index)].noTag)
        throw FileError::refused("The file has no ID3v1.1 tag", path);
    if (direction == CopyDirection::v2ToV1 && cat.v2Tags[size_t(index)].noTag)
        throw FileError::refused("The file has no ID3v2.x tag", path);
    MakeWritable(path);
    if (direction == CopyDirection::v1ToV2) {
        const Id3v1Fields& source = cat.v1Tags[size_t(index)];
        Id3v2Changes changes;
        for (TagField field : kCopyFieldOrder) {
            if (!fields.has(field))
                continue;
            std::string text = FieldText(source, field);
            // A trailer without a track reads "0", and a genre byte outside the table reads
            // "Other": neither holds a value, so the ID3v2.x tag gets no TRCK or TCON for them.
            if (field == TagField::track && LeadingInteger(text) == 0)
                text.clear();
            if (field == TagField::genre &&
                CId3v1File::ReadGenreByte(path) >= CId3v1File::kGenreCount)
                text.clear();
            if (text.empty())
                changes.removeField(field, CommentRemoval::all);
            else
                changes.setField(field, text, CommentRemoval::emptyDescription);
        }
        ApplyId3v2Changes(path, changes);
        return;
    }
    const Id3v2Fields& source = cat.v2Tags[size_t(index)];
    CId3v1File::CreateTagIfMissing(path);
    for (TagField field : kCopyFieldOrder) {
        if (!fields.has(field))
            continue;
        const std::string text = FieldText(source, field);
        if (!WriteId3v1Field(path, field, text) && target)
            target->report(Id3v1NotWrittenNote(field, text));
    }
}

TagOperation CopyOperation(ListId list, CopyDirection direction, FieldSet fields) {
    TagOperation op{"Copied Tags", list, [direction, fields](const StepTarget& target) {
                        CopyTagsOfFile(target.cat, direction, target.index(), target.filePath,
                                       fields, &target);
                    }};
    // The texts copied come from one list and replace those the other showed.
    op.reads = ReadsOfEveryRow(ListFields{fields, fields});
    return op;
}

bool CopyTags(BatchContext& ctx, ListId list, const std::vector<int>& rows, CopyDirection direction,
              FieldSet fields) {
    return RunTagOperation(ctx, CopyOperation(list, direction, fields), rows);
}

void SyncTagsOfFile(const TrackCatalogue& cat, int index, const std::string& path) {
    // Copies: the records are the texts the lists showed before the file changes.
    const Id3v1Fields v1 = cat.v1Tags[size_t(index)];
    const Id3v2Fields v2 = cat.v2Tags[size_t(index)];
    if (!HasMp3Extension(path))
        return; // a file that fails the ".mp3" rule is never changed
    MakeWritable(path);
    CId3v1File::CreateTagIfMissing(path);
    Id3v2Changes changes;

    for (TagField field : kTextFields) {
        const std::string a = FieldText(v1, field);
        const std::string b = FieldText(v2, field);
        if (!a.empty() && b.empty())
            changes.setField(field, a, CommentRemoval::emptyDescription);
        else if (a.empty() && !b.empty())
            writeV1Text(path, field, b);
    }

    // The genre "Other" is what an empty or new trailer reads as: it counts as no genre.
    if (v1.genre == "Other" && v2.genre != "Other")
        CId3v1File::WriteGenre(path, CId3v1File::GenreNumber(v2.genre));
    else if (v1.genre != "Other" && (v2.genre == "Other" || v2.genre.empty()))
        changes.setField(TagField::genre, v1.genre);

    const int a = LeadingInteger(v1.track);
    const int b = LeadingInteger(v2.track);
    if (a == 0 && b != 0)
        CId3v1File::WriteTrack(path, b);
    else if (a != 0 && b == 0)
        changes.setField(TagField::track, v1.track);

    if (!changes.empty())
        ApplyId3v2Changes(path, changes);
}

TagOperation SyncOperation(ListId list) {
    TagOperation op{"Synchronized Tags", list, [](const StepTarget& target) {
                        SyncTagsOfFile(target.cat, target.index(), target.filePath);
                    }};
    // Each of the classic fields is read from both lists and may fill either tag.
    op.reads = ReadsOfEveryRow(ListFields{FieldSet::Classic(), FieldSet::Classic()});
    return op;
}

bool SyncTags(BatchContext& ctx, ListId list, const std::vector<int>& rows) {
    return RunTagOperation(ctx, SyncOperation(list), rows);
}

} // namespace tavrin
