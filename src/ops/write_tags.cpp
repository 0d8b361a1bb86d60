// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/write_tags.h"

#include <sys/stat.h>

#include <cerrno>

#include <exception>
#include <memory>

#include "ops/copy_sync.h"
#include "ops/image_codec.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "tags/image_type.h"

namespace tavrin {

namespace {

void writeV1Field(TagField field, const TagBoxValues& box, const std::string& path) {
    switch (field) {
    default: // ID3v1.1 has no slot for the added fields
        break;
    case TagField::title:
        CId3v1File::WriteTitle(path, box.texts[TagField::title]);
        break;
    case TagField::artist:
        CId3v1File::WriteArtist(path, box.texts[TagField::artist]);
        break;
    case TagField::album:
        CId3v1File::WriteAlbum(path, box.texts[TagField::album]);
        break;
    case TagField::year:
        CId3v1File::WriteYear(path, box.texts[TagField::year]);
        break;
    case TagField::comment:
        CId3v1File::WriteComment(path, box.texts[TagField::comment]);
        break;
    case TagField::genre:
        CId3v1File::WriteGenre(path, box.genreNumber);
        break;
    case TagField::track:
        CId3v1File::WriteTrack(path, box.trackNumber);
        break;
    }
}

} // namespace

std::vector<uint8_t> ReadPictureFile(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    // The size is taken from the open descriptor, so it belongs to the file being read even if the
    // path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    size_t got = ReadAt(fd.get(), data.data(), data.size(), 0, path);
    // Keeps only the bytes that were really read: a file that shrank after fstat would otherwise
    // end in zero bytes.
    data.resize(got);
    return data;
}

FileError UnreadableImage(const std::string& path, const std::string& cause) {
    return FileError::refused("the image cannot be read: " + path + ": " + cause, path);
}

void CheckImageToEmbed(const std::string& path, const std::vector<uint8_t>& data,
                       const std::string& mimeType) {
    try {
        if (IsDecodableImage(data))
            CheckImageDecodes(data);
        else if (SniffImageType(data).empty() &&
                 (mimeType == "image/jpeg" || mimeType == "image/png"))
            throw ImageError("not a JPEG or PNG image");
    } catch (const ImageError& e) {
        throw UnreadableImage(path, e.what());
    }
}

void WriteBoxFields(ListId list, const TagBoxValues& box, const std::string& path) {
    if (list == ListId::v1) {
        for (TagField field : kAllFieldOrder)
            if (FieldInfo(field).v1 && box.written().has(field))
                writeV1Field(field, box, path);
        return;
    }
    // The file is rewritten (or patched in place) once.
    Id3v2Changes changes;
    for (TagField field : kAllFieldOrder)
        if (box.written().has(field))
            changes.setField(field, BoxText(box, field), CommentRemoval::emptyDescription);
    if (!changes.empty())
        ApplyId3v2Changes(path, changes);
}

namespace {

// Steps 3 to 5 of writing a file: writable, trailer on the ID3v1.1 list, the box's fields.
void writeBoxIntoFile(ListId list, const TagBoxValues& box, const std::string& path) {
    MakeWritable(path);
    if (list == ListId::v1)
        CId3v1File::CreateTagIfMissing(path);
    WriteBoxFields(list, box, path);
    if (list == ListId::v2 && box.alsoV1) {
        const FieldSet classic = box.written() & FieldSet::Classic();
        if (classic.empty())
            return;
        CId3v1File::CreateTagIfMissing(path);
        for (TagField field : kCopyFieldOrder)
            if (classic.has(field))
                WriteId3v1Field(path, field, BoxText(box, field));
    }
}

// Runs `steps` on the file and, with `preserveTimes`, puts its modification time back
// afterwards (not after a failure: the file's time then shows that it was touched). A
// read-only file the steps made writable is read-only again after them.
template <class Steps> void withTimes(const std::string& path, bool preserveTimes, Steps&& steps) {
    FileTimes times;
    // The times are read before the steps run, because the first write would already change them.
    if (preserveTimes)
        times = GetFileTimes(path);
    // Constructed before the steps because they call MakeWritable; afterwards the original
    // protection could no longer be seen.
    KeepWriteProtection protection(path);
    steps();
    // If a step throws, neither this call nor the setting of the times below is reached.
    protection.restore(path);
    if (preserveTimes)
        SetFileTimes(path, times);
}

} // namespace

void WriteTagsOfFile(ListId list, const TagBoxValues& box, const std::string& path,
                     bool preserveTimes) {
    if (!HasMp3Extension(path))
        return; // a file that fails the ".mp3" rule is never changed
    withTimes(path, preserveTimes, [&] { writeBoxIntoFile(list, box, path); });
}

void WriteTagsOfFileWithFormats(ListId list, const TagBoxValues& box, const std::string& path,
                                const FormatUse& use, CCustomFormat& engine, bool preserveTimes) {
    if (!HasMp3Extension(path))
        return; // a file that fails the ".mp3" rule is never changed
    // The box and the formats run inside one wrapper, so the time is put back once, after the last
    // write. The formats come second and therefore work on a file that already holds the box's
    // fields.
    withTimes(path, preserveTimes, [&] {
        writeBoxIntoFile(list, box, path);
        TagFileFromFormats(engine, list, use, path);
    });
}

FieldSet FieldsOfFormat(const CFormatPattern& format) {
    FieldSet fields;
    for (const std::string& placeholder : format.placeholders)
        for (const TagFieldInfo& row : TagFieldTable())
            if (*row.placeholder && placeholder == row.placeholder)
                fields.set(row.field);
    return fields;
}

FieldSet FieldsOfFormat(const CDirectoryFormat& format) {
    FieldSet fields;
    for (const CFormatPattern& level : format.levels)
        fields = fields | FieldsOfFormat(level);
    return fields;
}

FieldSet FieldsOfFormats(const FormatUse& use) {
    FieldSet fields;
    if (use.useFilenameFormat)
        fields = fields | FieldsOfFormat(use.nameFormat);
    if (use.useDirectoryFormat)
        fields = fields | FieldsOfFormat(use.dirFormat);
    return fields;
}

std::string FieldLabel(TagField field) {
    return FieldInfo(field).label;
}

std::string FieldLabels(FieldSet fields) {
    std::string text;
    for (TagField field : kAllFieldOrder) {
        if (!fields.has(field))
            continue;
        if (!text.empty())
            text += ", ";
        text += FieldLabel(field);
    }
    return text;
}

int ColumnOfField(TagField field) {
    return FieldInfo(field).column;
}

void SetBoxField(TagBoxValues& box, ListId list, TagField field, const std::string& text,
                 const std::string& path) {
    box.ticked.set(field);
    BoxText(box, field) = text;
    switch (field) {
    case TagField::genre:
        if (list == ListId::v1) {
            box.genreNumber = CId3v1File::GenreNumber(text);
            if (box.genreNumber < 0 && !text.empty()) // empty: no genre written
                throw FileError::refused("\"" + text + "\" is not an ID3v1.1 genre", path);
        }
        break;
    case TagField::track:
        if (list == ListId::v1) {
            const std::optional<int> track = CId3v1File::TrackOfTypedText(text);
            if (!track)
                throw FileError::refused("\"" + text + "\" is not an ID3v1.1 track (0..255)", path);
            box.trackNumber = *track; // empty: no track
        }
        break;
    default:
        break;
    }
}

CommonFieldTexts CommonTextsOfRows(const TrackCatalogue& cat, ListId list,
                                   const std::vector<int>& rows) {
    CommonFieldTexts common;
    bool first = true;
    for (int row : rows) {
        if (row < 0 || row >= cat.rowCount(list))
            continue;
        for (const TagFieldInfo& info : TagFieldTable()) {
            if (list == ListId::v1 && !info.v1)
                continue;
            const TagField field = info.field;
            const int column = info.column;
            std::string& text = common.text[static_cast<size_t>(field)];
            if (common.differ.has(field))
                continue;
            std::string cell = cat.editText(list, row, column);
            if (first)
                text = std::move(cell);
            else if (cell != text) {
                common.differ.set(field);
                text.clear();
            }
        }
        first = false;
    }
    return common;
}

std::vector<std::string> TextsId3v1CannotHold(const TagBoxValues& box) {
    std::vector<std::string> notes;
    if (!box.alsoV1)
        return notes;
    for (TagField field : kCopyFieldOrder)
        if ((box.written() & FieldSet::Classic()).has(field) && field != TagField::genre &&
            field != TagField::track && !Id3v1CanHold(BoxText(box, field)))
            notes.push_back(Id3v1NotWrittenNote(field, BoxText(box, field)));
    return notes;
}

TagOperation MassTagOperation(ListId list, const TagBoxValues& box) {
    const FieldSet written = box.written();
    return {"Mass Tagged", list,
            // The loop keeps the time stamps ("bTime"); the per-file step does not do it twice.
            [list, box](const StepTarget& target) {
                WriteTagsOfFile(list, box, target.filePath, false);
                if (list == ListId::v2 && HasMp3Extension(target.filePath))
                    for (const std::string& note : TextsId3v1CannotHold(box))
                        target.report(note);
            },
            [written](int done, int total) {
                return "Status: Mass Tagged " + std::to_string(done) + " of " +
                       std::to_string(total) + " Files: " +
                       (written.empty() ? std::string("no field") : FieldLabels(written));
            }};
}

bool MassTag(BatchContext& ctx, ListId list, const std::vector<int>& rows,
             const TagBoxValues& box) {
    return RunTagOperation(ctx, MassTagOperation(list, box), rows);
}

TagOperation LyricsOperation(const std::string& lyricsText) {
    return {"Tagged Lyrics", ListId::v2, [lyricsText](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return; // a file that fails the ".mp3" rule is never changed
                MakeWritable(path);
                // setLyrics cuts the trailing white space and removes the lyrics when nothing is
                // left.
                ApplyId3v2Changes(path, Id3v2Changes().setLyrics(lyricsText));
            }};
}

bool TagLyrics(BatchContext& ctx, const std::vector<int>& rows, const std::string& lyricsText) {
    return RunTagOperation(ctx, LyricsOperation(lyricsText), rows);
}

TagOperation PictureOperation(const PictureInput& picture) {
    // The image is read once, before any row is touched; a failure to read it is each row's
    // error (the rows say why), an empty image is no picture at all.
    auto data = std::make_shared<std::vector<uint8_t>>();
    std::exception_ptr readFailure;
    std::string mimeType;
    if (picture.pictureSize != 0) {
        try {
            *data = ReadPictureFile(picture.pictureFile);
            if (!data->empty()) {
                mimeType = PictureMimeType(picture.pictureExt, *data);
                CheckImageToEmbed(picture.pictureFile, *data, mimeType);
            }
        } catch (const FileError&) {
            readFailure = std::current_exception();
        }
    }
    if (!readFailure && data->empty())
        return {"Tagged Picture", ListId::v2}; // nothing to write
    return {"Tagged Picture", ListId::v2,
            [data, readFailure, mimeType, picture](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return; // a file that fails the ".mp3" rule is never changed
                if (readFailure)
                    std::rethrow_exception(readFailure);
                MakeWritable(path);
                ApplyId3v2Changes(path,
                                  Id3v2Changes().addPicture(*data, mimeType, picture.pictureType,
                                                            picture.pictureDescription));
            }};
}

bool TagPicture(BatchContext& ctx, const std::vector<int>& rows, const PictureInput& picture) {
    // Tested here, ahead of the batch, so that the image is not read when nothing may run. A null
    // `ready` counts as ready.
    if (ctx.ready && !*ctx.ready)
        return false;
    const TagOperation op = PictureOperation(picture);
    // An operation without a step has nothing to run, so the batch is skipped and only the status
    // text is set. The result is still true, because false is kept for "not ready".
    if (!op.step) {
        ctx.progress.setStatusText(kNoPictureWritten);
        return true;
    }
    return RunTagOperation(ctx, op, rows);
}

TagOperation WriteTagsOperation(const WriteTagsInput& input, Notifier& notifier) {
    switch (input.tab) {
    case MainTab::id3v1:
    case MainTab::id3v2:
        break;
    case MainTab::lyrics:
        return LyricsOperation(input.lyricsText);
    case MainTab::picture:
        return PictureOperation(input.picture);
    }
    // Only the two tag tabs get here; the lyrics and picture tabs have returned above.
    const ListId list = ListOfTab(input.tab);
    const TagBoxValues& box = list == ListId::v1 ? input.v1Box : input.v2Box;
    const FormatUse& use = input.formats;
    if (!use.useFilenameFormat && !use.useDirectoryFormat)
        return MassTagOperation(list, box);
    // The box's ticked fields first, then the formats.
    return TagFromFormatsOperation(list, use, notifier, [list, box](const std::string& path) {
        // Uses WriteBoxFields alone, which neither makes the file writable nor creates a missing
        // trailer; both must be done before this callback runs.
        WriteBoxFields(list, box, path);
    });
}

bool OnWriteTags(BatchContext& ctx, const WriteTagsInput& input, const std::vector<int>& rows) {
    // The picture tab takes its own path because its operation may have no step, a case that
    // TagPicture handles before the batch starts.
    if (input.tab == MainTab::picture)
        return TagPicture(ctx, rows, input.picture);
    return RunTagOperation(ctx, WriteTagsOperation(input, ctx.notifier), rows);
}

} // namespace tavrin
