// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v2 file writer: reads the leading tag, runs a TagEdit over it and writes the new tag,
// in place when it fits the old tag's space, otherwise the whole file through AtomicReplace.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_tag_edit.h"
#include "tags/mpeg_frame_header.h"

namespace tavrin {

using namespace id3v2_internal;

namespace {

std::atomic<int> g_newVersion{3};

// The padding a tag gets when it has to grow (and a new tag).
constexpr size_t kNewPadding = 1024;
// The largest tag body a header can describe (28-bit synchsafe size).
constexpr size_t kMaxTagBody = (size_t(1) << 28) - 1;

std::vector<uint8_t> TagHeader(int version, size_t bodySize) {
    std::vector<uint8_t> h{'I', 'D', '3', static_cast<uint8_t>(version), 0, 0, 0, 0, 0, 0};
    WriteSynchsafe(h.data() + 6, static_cast<uint32_t>(bodySize));
    return h;
}

void CopyRange(int from, uint64_t fromOffset, int to, uint64_t toOffset, const std::string& path) {
    std::vector<uint8_t> buf(1 << 20);
    for (;;) {
        size_t n = ReadAt(from, buf.data(), buf.size(), static_cast<long long>(fromOffset), path);
        if (n == 0)
            break;
        WriteAllAt(to, buf.data(), n, static_cast<long long>(toOffset), path);
        fromOffset += n;
        toOffset += n;
    }
}

void SyncFile(int fd, const std::string& path) {
    if (int err = InjectedFault("fsync", path))
        throw FileError::fromErrno(err, path);
    if (::fsync(fd) != 0)
        throw FileError::fromErrno(errno, path);
}

// The leading tag of a file, read and walked for a change. `img` points into `bytes`.
struct LeadingTag {
    UniqueFd fd;
    uint64_t fileSize = 0;
    std::vector<uint8_t> bytes;
    Id3v2Image img;

    explicit LeadingTag(const std::string& path) : fd(UniqueFd::openRead(path)) {
        fileSize = FileSizeOf(fd.get(), path);
        bytes = ReadLeadingTag(fd.get(), fileSize, path);
        img = WalkId3v2Tag(bytes.data(), bytes.size());
        if (img.unreadable)
            RefuseWrite(path, "the ID3v2." + std::to_string(img.version) +
                                  " tag is compressed and cannot be read");
    }
};

// True when MPEG audio starts at or after `from`: a valid frame header that the next one, a
// frame length later, confirms (bytes of the file read in blocks, up to its end).
bool AudioFrameFrom(int fd, uint64_t from, uint64_t fileSize, const std::string& path) {
    constexpr size_t kBlock = 64 * 1024;
    constexpr size_t kOverlap = kMaxMpegFrameLength + 4; // the next header of the block's last
    std::vector<uint8_t> block;
    for (uint64_t at = from; at < fileSize; at += kBlock) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(kBlock + kOverlap, fileSize - at));
        block.resize(want);
        block.resize(ReadAt(fd, block.data(), want, static_cast<long long>(at), path));
        const size_t starts = std::min(block.size(), kBlock);
        for (size_t i = 0; i < starts; ++i) {
            const void* ff = std::memchr(block.data() + i, 0xFF, starts - i);
            if (!ff)
                break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - block.data());
            if (MpegFramesRunPast(block.data() + i, block.size() - i, 1))
                return true;
        }
        if (block.size() < want)
            break; // the file got shorter
    }
    return false;
}

// Refuses a write that would make the audio part of the new tag: when the old tag declares
// more bytes than the file holds (the new tag would take the whole file), or when its frames
// and padding run over the audio (bytes after its frames that are no frames, and no audio
// frame after the tag). Junk between a tag and its audio is kept as it is: the audio follows.
void RefuseTagOverAudio(const std::string& path, const LeadingTag& old) {
    if (old.img.version == 0)
        return;
    if (old.img.completeSize > old.fileSize ||
        (old.img.junk && !AudioFrameFrom(old.fd.get(), old.img.completeSize, old.fileSize, path)))
        throw NoAudioAfterId3v2Tag(path, "tag left unchanged");
}

// Writes `frames` as the file's leading tag of `version`: in place when they fit the old
// tag's space, else the whole file through a temporary file (with new padding).
void WriteLeadingTag(const std::string& path, const LeadingTag& old, int version,
                     const std::vector<uint8_t>& frames) {
    RefuseTagOverAudio(path, old);
    const bool hadTag = old.img.version != 0;
    // The old tag's space: what the new tag may fill in place (never beyond the file).
    const uint64_t oldSpace = hadTag ? std::min<uint64_t>(old.img.completeSize, old.fileSize) : 0;
    const bool inPlace = hadTag && 10 + frames.size() <= oldSpace;
    const size_t bodySize =
        inPlace ? static_cast<size_t>(oldSpace - 10) : frames.size() + kNewPadding;
    if (bodySize > kMaxTagBody)
        RefuseWrite(path, "the new tag would be larger than an ID3v2 tag can be (256 MB)");

    std::vector<uint8_t> tag = TagHeader(version, bodySize);
    tag.insert(tag.end(), frames.begin(), frames.end());
    tag.resize(10 + bodySize, 0);

    if (inPlace) {
        UniqueFd rw = UniqueFd::openReadWrite(path);
        WriteAllAt(rw.get(), tag.data(), tag.size(), 0, path);
        SyncFile(rw.get(), path);
        return;
    }
    AtomicReplace(path, [&](int out) {
        WriteAllAt(out, tag.data(), tag.size(), 0, path);
        CopyRange(old.fd.get(), oldSpace, out, tag.size(), path);
    });
}

} // namespace

// ---- Settings -------------------------------------------------------------------------------

void SetNewId3v2Version(int version) {
    if (version == 3 || version == 4)
        g_newVersion.store(version);
}

int NewId3v2Version() {
    return g_newVersion.load();
}

// ---- Writing --------------------------------------------------------------------------------

bool ApplyId3v2Changes(const std::string& path, const Id3v2Changes& changes) {
    if (changes.empty() || !HasMp3Extension(path))
        return false;
    const LeadingTag old(path);
    const bool hadTag = old.img.version != 0;
    const int target = hadTag ? (old.img.version == 2 ? 3 : old.img.version) : NewId3v2Version();
    TagEdit edit(old.img, target);
    for (const auto& c : changes.changes())
        edit.apply(c);
    if (!edit.refusal().empty())
        RefuseWrite(path, edit.refusal());
    if (!edit.changed())
        return false;
    if (!hadTag && edit.empty())
        return false; // nothing to write into a file without a tag
    WriteLeadingTag(path, old, target, edit.renderFrames(path));
    return true;
}

Id3v2Conversion ConvertId3v2Version(const std::string& path, int version) {
    Id3v2Conversion result;
    if ((version != 3 && version != 4) || !HasMp3Extension(path))
        return result;
    const LeadingTag old(path);
    result.from = old.img.version;
    if (old.img.version == 0 || old.img.version == version)
        return result;
    TagEdit edit(old.img, version);
    edit.convertVersion(result.kept);
    WriteLeadingTag(path, old, version, edit.renderFrames(path));
    result.written = true;
    return result;
}

bool SetId3v2TextField(const std::string& path, TagField field, const std::string& text,
                       CommentRemoval removal) {
    return ApplyId3v2Changes(path, Id3v2Changes().setField(field, text, removal));
}

bool AddLyrics(const std::string& path, const std::string& text) {
    return ApplyId3v2Changes(path, Id3v2Changes().setLyrics(text));
}

bool RemoveLyrics(const std::string& path) {
    return ApplyId3v2Changes(path, Id3v2Changes().removeLyrics());
}

bool AddPicture(const std::string& path, const std::vector<uint8_t>& data,
                const std::string& mimeType, int pictureType, const std::string& description) {
    return ApplyId3v2Changes(path,
                             Id3v2Changes().addPicture(data, mimeType, pictureType, description));
}

bool RemovePictures(const std::string& path) {
    return ApplyId3v2Changes(path, Id3v2Changes().removePictures());
}

bool RemovePictureType(const std::string& path, int pictureType) {
    return ApplyId3v2Changes(path, Id3v2Changes().removePictureType(pictureType));
}

bool RemoveComments(const std::string& path, CommentRemoval removal) {
    return ApplyId3v2Changes(path, Id3v2Changes().removeField(TagField::comment, removal));
}

} // namespace tavrin
