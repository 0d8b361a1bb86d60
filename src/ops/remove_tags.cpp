// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/remove_tags.h"

#include <cerrno>

#include "mpeg/mpeg_audio_info.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_stacked.h"
#include "tags/replay_gain_tags.h"
#include "tags/tag_cutting.h"

namespace tavrin {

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

TagOperation RemoveTagsOperation(MainTab tab) {
    return {RemoveTagsLabel(tab), ListOfTab(tab), [tab](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return; // a file that fails the ".mp3" rule is never changed
                switch (tab) {
                case MainTab::id3v1:
                    target.noteMissingV1Tag();
                    CId3v1File::RemoveTag(path);
                    break;
                case MainTab::id3v2: {
                    // The position the list shows: the first audio frame as the file was read.
                    const MpegFields& mpeg = target.cat.mpeg[size_t(target.index())];
                    const uint64_t count = uint64_t(MpegNumber(mpeg, MpegItem::headerPosition));
                    // 0: no tag in front of audio at the start, or no audio frame found at all. A
                    // tag without audio after it stays, and the file's Status says so: cutting it
                    // would remove all the file holds.
                    if (count == 0) {
                        if (HasId3v2Tag(path))
                            throw NoAudioAfterId3v2Tag(target.namePath, "nothing removed");
                        break;
                    }
                    StripToHeaderPosition(path, count);
                    break;
                }
                case MainTab::lyrics:
                    MakeWritable(path);
                    ApplyId3v2Changes(path, Id3v2Changes().removeLyrics());
                    break;
                case MainTab::picture:
                    MakeWritable(path);
                    ApplyId3v2Changes(path, Id3v2Changes().removePictures());
                    break;
                }
            }};
}

bool RemoveTags(BatchContext& ctx, MainTab tab, const std::vector<int>& rows) {
    return RunTagOperation(ctx, RemoveTagsOperation(tab), rows);
}

TagOperation RemoveNonId3Operation(ListId list) {
    return {"Removed All Non-ID3 Tags", list, [](const StepTarget& target) {
                // mp3gain keeps what it needs to undo its change of the audio in its APEv2 tag.
                if (HasMp3GainUndo(target.filePath))
                    target.report(kMp3GainUndoDropped);
                RemoveNonId3Tags(target.filePath);
            }};
}

bool RemoveNonId3TagsOfSelection(BatchContext& ctx, ListId list, const std::vector<int>& rows) {
    return RunTagOperation(ctx, RemoveNonId3Operation(list), rows);
}

TagOperation CleanId3v1Operation(ListId list) {
    return {"Cleaned ID3v1.1 Tags", list, [](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return; // a file that fails the ".mp3" rule is never changed
                target.noteMissingV1Tag();
                MakeWritable(path);
                CId3v1File::CleanTag(path);
            }};
}

TagOperation RemoveExtraId3v2Operation(ListId list) {
    return {"Removed Extra ID3v2 Tags", list, [](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path) || FindStackedId3v2Tags(path).count == 0)
                    return; // nothing stacked: the file is not touched
                MakeWritable(path);
                RemoveStackedId3v2Tags(path);
            }};
}

bool CleanId3v1Tags(BatchContext& ctx, ListId list, const std::vector<int>& rows) {
    return RunTagOperation(ctx, CleanId3v1Operation(list), rows);
}

} // namespace tavrin
