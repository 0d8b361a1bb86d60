#include "ops/remove_tags.h"

#include <cerrno>

#include "mpeg/mpeg_audio_info.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "tags/tag_cutting.h"

namespace tavrin {

namespace {

FileError NoAudioAfterTag(const std::string& path) {
    return FileError::refused("No audio frame found after the ID3v2 tag; nothing removed", path);
}

} // namespace

std::string RemoveTagsLabel(MainTab tab) {
    switch (tab) {
    case MainTab::lyrics:
        return "Removed All Lyrics";
    case MainTab::picture:
        return "Removed All Pictures";
    default:
        return "Removed All Tags";
    }
}

std::optional<uint64_t> HeaderPositionBytes(const std::string& cell) {
    if (cell.size() <= 6)
        return std::nullopt;
    const std::string number = cell.substr(0, cell.size() - 6);
    uint64_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (value > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

bool StripToHeaderPosition(const std::string& path, uint64_t count) {
    if (count == 0 || !HasMp3Extension(path))
        return false;
    {
        UniqueFd fd = UniqueFd::openRead(path);
        unsigned char header[4] = {};
        const size_t got =
            ReadAt(fd.get(), header, sizeof header, static_cast<long long>(count), path);
        CMpegAudioInfo check;
        if (got != sizeof header || !check.IsValidHeader(header))
            throw FileError(causeInvalidFile, 0, path);
    }
    return StripLeadingBytes(path, count);
}

bool RemoveTags(BatchContext& ctx, MainTab tab, const std::vector<int>& rows) {
    const ListId list = ListOfTab(tab);
    TrackCatalogue& cat = ctx.cat;
    return RunBatch(ctx, list, rows, RemoveTagsLabel(tab), [&](BatchItem& item) {
        if (!HasMp3Extension(item.path))
            return; // a file that fails the ".mp3" rule is never changed
        switch (tab) {
        case MainTab::id3v1:
            CId3v1File::RemoveTag(item.path);
            break;
        case MainTab::id3v2: {
            // The position the list shows: the first audio frame as the file was read.
            const std::string cell = cat.mpegOfRow(list, item.row).headerPosition;
            std::optional<uint64_t> count = HeaderPositionBytes(cell);
            // "0 bytes": no tag in front of audio at the start, or no audio frame found at all.
            // A tag without audio after it stays, and the file's Status says so: cutting it
            // would remove all the file holds.
            if (!count || *count == 0) {
                if (HasId3v2Tag(item.path))
                    throw NoAudioAfterTag(item.path);
                break;
            }
            StripToHeaderPosition(item.path, *count);
            break;
        }
        case MainTab::lyrics:
            MakeWritable(item.path);
            ApplyId3v2Changes(item.path, Id3v2Changes().removeLyrics());
            break;
        case MainTab::picture:
            MakeWritable(item.path);
            ApplyId3v2Changes(item.path, Id3v2Changes().removePictures());
            break;
        }
    });
}

bool RemoveNonId3TagsOfSelection(BatchContext& ctx, ListId list, const std::vector<int>& rows) {
    return RunBatch(ctx, list, rows, "Removed All Non-ID3 Tags",
                    [&](BatchItem& item) { RemoveNonId3Tags(item.path); });
}

bool CleanId3v1Tags(BatchContext& ctx, ListId list, const std::vector<int>& rows) {
    return RunBatch(ctx, list, rows, "Cleaned ID3v1.1 Tags", [&](BatchItem& item) {
        if (!HasMp3Extension(item.path))
            return; // a file that fails the ".mp3" rule is never changed
        MakeWritable(item.path);
        CId3v1File::CleanTag(item.path);
    });
}

} // namespace tavrin
