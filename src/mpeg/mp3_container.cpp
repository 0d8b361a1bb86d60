// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/mp3_container.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "mpeg/mpeg_audio_info.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/appended_tags.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_stacked.h"
#include "tags/replay_gain_tags.h"

namespace tavrin {

namespace {

// Bytes read from the end of an MP3 when the load gave none: the ID3v1 trailer and the usual
// appended tags. A larger appended tag is read with one more read.
constexpr size_t kTailSize = 4 * 1024;
// Bytes the regions are first looked for in.
constexpr size_t kRegionHead = 64 * 1024;

std::string readBytes(int fd, uint64_t offset, uint64_t size, const std::string& path) {
    std::string out(size_t(size), '\0');
    if (ReadAt(fd, out.data(), out.size(), static_cast<long long>(offset), path) != out.size())
        throw FileError::endOfFile(path);
    return out;
}

class Mp3Container : public Container {
  public:
    ContainerKind kind() const override { return ContainerKind::mp3; }

    void read(const ContainerBytes& in, ContainerRecord& out) const override {
        const long long size = in.fileSize;
        const bool headRead = in.head != nullptr;
        // The tail: the ID3v1 trailer and the tags appended after the audio.
        thread_local std::string tailBuf;
        AppendedTags appended;
        const uint8_t* tailBytes = nullptr;
        size_t tailBytesLen = 0;
        bool tailRead = false;
        try {
            const uint8_t* tail = in.tail;
            size_t tailLen = in.tailSize;
            auto readTail = [&](size_t n) {
                if (headRead && static_cast<long long>(in.headSize) == size) {
                    tail = in.head + in.headSize - n; // the whole file is in memory
                    tailLen = n;
                } else if (in.tail && n <= in.tailSize) {
                    tail = in.tail + in.tailSize - n;
                    tailLen = n;
                } else {
                    tailBuf.resize(n);
                    tailBuf.resize(in.readAt(tailBuf.data(), n, size - static_cast<long long>(n)));
                    tail = reinterpret_cast<const uint8_t*>(tailBuf.data());
                    tailLen = tailBuf.size();
                }
            };
            if (!tail)
                readTail(static_cast<size_t>(std::min<long long>(size, kTailSize)));
            size_t needMore = 0;
            appended = ParseAppendedTags(tail, tailLen, static_cast<uint64_t>(size), &needMore);
            if (needMore > tailLen) {
                readTail(static_cast<size_t>(std::min<long long>(size, needMore)));
                appended = ParseAppendedTags(tail, tailLen, static_cast<uint64_t>(size), nullptr);
            }
            const int index = out.v1.index;
            out.v1 = CId3v1File::ParseTag(tail, tailLen);
            out.v1.index = index;
            tailBytes = tail;
            tailBytesLen = tailLen;
            tailRead = true;
        } catch (const FileError& e) {
            CId3v1File::SetNoTagDefaults(out.v1);
            out.state.fileError = e.cause();
        }
        if (!headRead) {
            out.audio = CMpegAudioInfo::NoHeaderFields(size);
            return;
        }
        // Only the tag's own bytes go to the tag parser.
        const uint64_t tagSize = Id3v2TagSize(in.head, in.headSize);
        const size_t tagBytes =
            static_cast<size_t>(std::min<uint64_t>(in.headSize, std::max<uint64_t>(tagSize, 10)));
        {
            const int index = out.v2.index;
            out.v2 = ParseId3v2Fields(in.head, tagBytes, !appended.lyrics.empty());
            out.v2.index = index;
        }
        // The audio starts after the tags stacked behind the first one, if any.
        StackedId3v2Tags stacked;
        try {
            stacked = FindStackedId3v2Tags(in.head, in.headSize, tagSize,
                                           static_cast<uint64_t>(size), in.readAt);
        } catch (const FileError&) {
            stacked.end = tagSize; // unreadable: the first tag alone is known
        }
        out.v2.extraTags = static_cast<uint8_t>(stacked.count);
        CMpegAudioInfo info;
        info.AnalyzeBytes(std::string_view(reinterpret_cast<const char*>(in.head), in.headSize),
                          size, static_cast<long long>(stacked.end), in.readAt);
        out.audio = info.Numbers();
        // ReplayGain values the ID3v2 tag does not hold: the APEv2 tag's, the LAME header's.
        if (tailRead)
            ReadApeReplayGain(tailBytes, tailBytesLen, static_cast<uint64_t>(size), appended,
                              out.v2.gains);
        const MpegFields& mpeg = out.audio;
        if (mpeg.headerPosition >= 0 && uint64_t(mpeg.headerPosition) < in.headSize)
            ReadLameReplayGain(in.head + mpeg.headerPosition,
                               in.headSize - size_t(mpeg.headerPosition), out.v2.gains);
        if (tailBuf.capacity() > (1u << 20))
            std::string().swap(tailBuf);
    }

    KeptRegions regions(const std::string& path) const override {
        UniqueFd fd = UniqueFd::openRead(path);
        return ReadMp3Regions(fd.get(), path);
    }

    bool apply(const std::string& path, const TagChangeSet& changes) const override {
        return ApplyId3v2Changes(path, changes);
    }

    // `kept` as regions() gave them: the bytes before the audio at offset 0, then those after
    // it, which end at the end of the file they were read from.
    bool restore(const std::string& path, const KeptRegions& kept) const override {
        const std::string* prefix = nullptr;
        const std::string* suffix = nullptr;
        static const std::string none;
        for (const KeptRegion& r : kept.regions) {
            if (r.offset == 0 && !prefix)
                prefix = &r.bytes;
            else
                suffix = &r.bytes;
        }
        if (!prefix)
            prefix = &none;
        if (!suffix)
            suffix = &none;
        UniqueFd src = UniqueFd::openRead(path);
        const KeptRegions now = ReadMp3Regions(src.get(), path);
        const std::string& nowPrefix = now.regions[0].bytes;
        const std::string& nowSuffix = now.regions[1].bytes;
        if (nowPrefix == *prefix && nowSuffix == *suffix)
            return false;
        const uint64_t audioStart = nowPrefix.size();
        const uint64_t audioSize = now.fileSize - nowPrefix.size() - nowSuffix.size();
        AtomicReplace(path, [&](int fd) {
            WriteAllAt(fd, prefix->data(), prefix->size(), 0, path);
            CopyBytes(src.get(), audioStart, fd, prefix->size(), audioSize, path);
            WriteAllAt(fd, suffix->data(), suffix->size(),
                       static_cast<long long>(prefix->size() + audioSize), path);
        });
        return true;
    }
};

} // namespace

KeptRegions ReadMp3Regions(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    KeptRegions r;
    r.fileSize = uint64_t(st.st_size);
    r.modified = st.st_mtim;

    // Before the audio: the leading tag, and whatever lies between it and the first frame.
    std::string head(size_t(std::min<uint64_t>(r.fileSize, kRegionHead)), '\0');
    head.resize(ReadAt(fd, head.data(), head.size(), 0, path));
    const uint64_t tagSize = std::min(
        Id3v2TagSize(reinterpret_cast<const uint8_t*>(head.data()), head.size()), r.fileSize);
    auto readAt = [fd, &path](void* data, size_t n, long long off) {
        return ReadAt(fd, data, n, off, path);
    };
    // Tags stacked after the first one are bytes before the audio too.
    const uint64_t tagsEnd = FindStackedId3v2Tags(reinterpret_cast<const uint8_t*>(head.data()),
                                                  head.size(), tagSize, r.fileSize, readAt)
                                 .end;
    CMpegAudioInfo info;
    info.AnalyzeBytes(head, static_cast<long long>(r.fileSize), static_cast<long long>(tagsEnd),
                      readAt);
    uint64_t prefixSize = tagsEnd;
    if (info.headerPosition() > static_cast<long long>(tagsEnd))
        prefixSize = uint64_t(info.headerPosition());

    // After the audio.
    uint64_t suffixSize = ReadAppendedTags(fd, r.fileSize, path).size;
    if (prefixSize + suffixSize > r.fileSize) {
        // No audio between them (a file without frames): the leading tags alone are the prefix.
        prefixSize = tagsEnd;
        suffixSize = std::min(suffixSize, r.fileSize - prefixSize);
    }
    KeptRegion prefix{0, prefixSize <= head.size() ? head.substr(0, size_t(prefixSize))
                                                   : readBytes(fd, 0, prefixSize, path)};
    KeptRegion suffix{r.fileSize - suffixSize,
                      readBytes(fd, r.fileSize - suffixSize, suffixSize, path)};
    r.regions.push_back(std::move(prefix));
    r.regions.push_back(std::move(suffix));
    return r;
}

const Container& ContainerFor(ContainerKind kind) {
    static const Mp3Container mp3;
    if (const Container* other = TagsLayerContainer(kind))
        return *other;
    return mp3;
}

} // namespace tavrin
