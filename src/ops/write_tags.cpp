#include "ops/write_tags.h"

#include <sys/stat.h>

#include <cerrno>

#include <exception>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {

namespace {

const std::string& boxText(const TagBoxValues& box, TagField field) {
    switch (field) {
    case TagField::title:
        return box.title;
    case TagField::artist:
        return box.artist;
    case TagField::album:
        return box.album;
    case TagField::year:
        return box.year;
    case TagField::comment:
        return box.comment;
    case TagField::genre:
        return box.genre;
    case TagField::track:
        return box.track;
    }
    return box.title;
}

void writeV1Field(TagField field, const TagBoxValues& box, const std::string& path) {
    switch (field) {
    case TagField::title:
        CId3v1File::WriteTitle(path, box.title);
        break;
    case TagField::artist:
        CId3v1File::WriteArtist(path, box.artist);
        break;
    case TagField::album:
        CId3v1File::WriteAlbum(path, box.album);
        break;
    case TagField::year:
        CId3v1File::WriteYear(path, box.year);
        break;
    case TagField::comment:
        CId3v1File::WriteComment(path, box.comment);
        break;
    case TagField::genre:
        CId3v1File::WriteGenre(path, box.genreNumber);
        break;
    case TagField::track:
        CId3v1File::WriteTrack(path, box.trackNumber);
        break;
    }
}

// Reads the whole image file once (the picture is embedded into every selected file).
std::vector<uint8_t> readPictureFile(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    size_t got = ReadAt(fd.get(), data.data(), data.size(), 0, path);
    data.resize(got);
    return data;
}

} // namespace

void WriteFieldFromBox(ListId list, TagField field, const TagBoxValues& box,
                       const std::string& path) {
    if (!box.written().has(field))
        return;
    if (list == ListId::v1)
        writeV1Field(field, box, path);
    else
        SetId3v2TextField(path, ToId3v2Field(field), boxText(box, field),
                          CommentRemoval::emptyDescription);
}

void WriteBoxFields(ListId list, const TagBoxValues& box, const std::string& path) {
    for (TagField field : kBoxFieldOrder)
        WriteFieldFromBox(list, field, box, path);
}

namespace {

// Steps 3 to 5 of writing a file: writable, trailer on the ID3v1.1 list, the box's fields.
void writeBoxIntoFile(ListId list, const TagBoxValues& box, const std::string& path) {
    MakeWritable(path);
    if (list == ListId::v1)
        CId3v1File::CreateTagIfMissing(path);
    WriteBoxFields(list, box, path);
}

// Runs `steps` on the file and, with `preserveTimes`, puts its modification time back
// afterwards (not after a failure: the file's time then shows that it was touched). A
// read-only file the steps made writable is read-only again after them.
template <class Steps> void withTimes(const std::string& path, bool preserveTimes, Steps&& steps) {
    FileTimes times;
    if (preserveTimes)
        times = GetFileTimes(path);
    KeepWriteProtection protection(path);
    steps();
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
    withTimes(path, preserveTimes, [&] {
        writeBoxIntoFile(list, box, path);
        TagFileFromFormats(engine, list, use, path);
    });
}

FieldSet FieldsOfFormat(const CFormatPattern& format) {
    static const std::pair<const char*, TagField> kFields[] = {
        {"<Title>", TagField::title},     {"<Artist>", TagField::artist},
        {"<Album>", TagField::album},     {"<Year>", TagField::year},
        {"<Comment>", TagField::comment}, {"<Genre>", TagField::genre},
        {"<Track>", TagField::track}};
    FieldSet fields;
    for (const std::string& placeholder : format.placeholders)
        for (const auto& [text, field] : kFields)
            if (placeholder == text)
                fields.set(field);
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
    std::string label(FieldName(field)); // "album" -> "Album"
    if (!label.empty())
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

std::string FieldLabels(FieldSet fields) {
    std::string text;
    for (TagField field : kBoxFieldOrder) {
        if (!fields.has(field))
            continue;
        if (!text.empty())
            text += ", ";
        text += FieldLabel(field);
    }
    return text;
}

CommonFieldTexts CommonTextsOfRows(const TrackCatalogue& cat, ListId list,
                                   const std::vector<int>& rows) {
    static const std::pair<TagField, int> kColumns[] = {
        {TagField::title, colTitle},     {TagField::artist, colArtist},
        {TagField::album, colAlbum},     {TagField::year, colYear},
        {TagField::comment, colComment}, {TagField::genre, colGenre},
        {TagField::track, colTrack}};
    CommonFieldTexts common;
    bool first = true;
    for (int row : rows) {
        if (row < 0 || row >= cat.rowCount(list))
            continue;
        for (const auto& [field, column] : kColumns) {
            std::string& text = common.text[static_cast<size_t>(field)];
            if (common.differ.has(field))
                continue;
            std::string cell = cat.cellText(list, row, column);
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

namespace {

// Passes the progress on and counts the files that were done.
class CountingProgress : public ProgressSink {
  public:
    explicit CountingProgress(ProgressSink& inner) : inner_(inner) {}
    void beginProgress(int total, const std::string& label) override {
        total_ = total;
        done_ = 0;
        inner_.beginProgress(total, label);
    }
    void stepProgress() override {
        ++done_;
        inner_.stepProgress();
    }
    void setStatusText(const std::string& text) override { inner_.setStatusText(text); }
    int total() const { return total_; }
    int done() const { return done_; }

  private:
    ProgressSink& inner_;
    int total_ = 0;
    int done_ = 0;
};

} // namespace

bool MassTag(BatchContext& ctx, ListId list, const std::vector<int>& rows,
             const TagBoxValues& box) {
    CountingProgress progress(ctx.progress);
    BatchContext counted{ctx.cat, ctx.notifier, progress, ctx.ready, ctx.preserveTimes, ctx.journal};
    // The loop keeps the time stamps ("bTime"); the per-file step does not do it twice.
    const bool ran = RunBatch(counted, list, rows, "Mass Tagged", [&](BatchItem& item) {
        WriteTagsOfFile(list, box, item.path, false);
    });
    if (ran && progress.total() > 0) {
        const FieldSet written = box.written();
        ctx.progress.setStatusText("Status: Mass Tagged " + std::to_string(progress.done()) +
                                   " of " + std::to_string(progress.total()) + " Files: " +
                                   (written.empty() ? std::string("no field") : FieldLabels(written)));
    }
    return ran;
}

bool TagLyrics(BatchContext& ctx, const std::vector<int>& rows, const std::string& lyricsText) {
    return RunBatch(ctx, ListId::v2, rows, "Tagged Lyrics", [&](BatchItem& item) {
        if (!HasMp3Extension(item.path))
            return; // a file that fails the ".mp3" rule is never changed
        MakeWritable(item.path);
        // setLyrics cuts the trailing white space and removes the lyrics when nothing is left.
        ApplyId3v2Changes(item.path, Id3v2Changes().setLyrics(lyricsText));
    });
}

bool TagPicture(BatchContext& ctx, const std::vector<int>& rows, const PictureInput& picture) {
    if (ctx.ready && !*ctx.ready)
        return false;
    // The image is read once, before any row is touched; a failure to read it is each row's
    // error (the rows say why), an empty image is no picture at all.
    std::vector<uint8_t> data;
    std::exception_ptr readFailure;
    if (picture.pictureSize != 0) {
        try {
            data = readPictureFile(picture.pictureFile);
        } catch (const FileError&) {
            readFailure = std::current_exception();
        }
    }
    if (!readFailure && data.empty()) {
        ctx.progress.setStatusText(kNoPictureWritten);
        return true;
    }
    const std::string mimeType =
        data.empty() ? std::string() : PictureMimeType(picture.pictureExt, data);
    return RunBatch(ctx, ListId::v2, rows, "Tagged Picture", [&](BatchItem& item) {
        if (!HasMp3Extension(item.path))
            return; // a file that fails the ".mp3" rule is never changed
        if (readFailure)
            std::rethrow_exception(readFailure);
        MakeWritable(item.path);
        ApplyId3v2Changes(item.path, Id3v2Changes().addPicture(data, mimeType, picture.pictureType,
                                                               picture.pictureDescription));
    });
}

bool OnWriteTags(BatchContext& ctx, const WriteTagsInput& input, const std::vector<int>& rows) {
    switch (input.tab) {
    case MainTab::id3v1:
    case MainTab::id3v2: {
        const ListId list = ListOfTab(input.tab);
        const TagBoxValues& box = list == ListId::v1 ? input.v1Box : input.v2Box;
        const FormatUse& use = input.formats;
        if (!use.useFilenameFormat && !use.useDirectoryFormat)
            return MassTag(ctx, list, rows, box);
        CCustomFormat engine(ctx.notifier);
        engine.nameFormat = use.nameFormat;
        engine.dirFormat = use.dirFormat;
        return RunBatch(ctx, list, rows, TagFromFormatsLabel(use), [&](BatchItem& item) {
            WriteTagsOfFileWithFormats(list, box, item.path, use, engine, false);
        });
    }
    case MainTab::lyrics:
        return TagLyrics(ctx, rows, input.lyricsText);
    case MainTab::picture:
        return TagPicture(ctx, rows, input.picture);
    }
    return false;
}

} // namespace tavrin
