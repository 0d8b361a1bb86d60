// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/tag_regions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "mpeg/mp3_container.h"
#include "platform/file_ops.h"

namespace tavrin {

namespace {

uint64_t fnv1a(uint64_t h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// The MP3 container's regions as the journal keeps them.
TagRegions readRegions(int fd, const std::string& path) {
    KeptRegions kept = ReadMp3Regions(fd, path);
    TagRegions r;
    r.fileSize = kept.fileSize;
    r.modified = kept.modified;
    r.prefix = std::move(kept.regions.at(0).bytes);
    r.suffix = std::move(kept.regions.at(1).bytes);
    return r;
}

} // namespace

// The sizes go in first, so a byte that moves between the regions changes the hash: in a 10-byte
// file "ab" and "c" give "10:2:1:abc", but "a" and "bc" give "10:1:2:abc". The modification time
// is left out. Journal entries keep this value, so another formula would make the files of
// recorded batches look changed.
uint64_t TagRegions::stateHash() const {
    uint64_t h = 14695981039346656037ULL;
    h = fnv1a(h, std::to_string(fileSize) + ":" + std::to_string(prefix.size()) + ":" +
                     std::to_string(suffix.size()) + ":");
    h = fnv1a(h, prefix);
    return fnv1a(h, suffix);
}

TagRegions ReadTagRegions(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    return readRegions(fd.get(), path);
}

TagRegions ReadTagRegions(int fd, const std::string& path) {
    return readRegions(fd, path);
}

bool RestoreTagRegions(const std::string& path, const std::string& prefix,
                       const std::string& suffix) {
    KeptRegions kept;
    kept.regions.push_back({0, prefix});
    kept.regions.push_back({0, suffix}); // the container puts it at the end
    return ContainerFor(ContainerKind::mp3).restore(path, kept);
}

namespace {

uint64_t fileSizeOf(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    return uint64_t(st.st_size);
}

// Whether the file holds `bytes` at `offset`.
bool holds(int fd, uint64_t offset, const std::string& bytes, const std::string& path) {
    if (bytes.empty())
        return true;
    std::string got(bytes.size(), '\0');
    return ReadAt(fd, got.data(), got.size(), static_cast<long long>(offset), path) == got.size() &&
           got == bytes;
}

bool patchesFit(int fd, const std::vector<AudioPatch>& patches, const std::string& path) {
    uint64_t end = 0;
    const uint64_t size = fileSizeOf(fd, path);
    for (const AudioPatch& p : patches) {
        if (p.offset < end || p.offset + p.removed.size() > size ||
            !holds(fd, p.offset, p.removed, path))
            return false;
        end = p.offset + p.removed.size();
    }
    return true;
}

void put64(std::string& out, uint64_t v) {
    for (int i = 7; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
}

bool get64(const std::string& in, size_t& pos, uint64_t& v) {
    if (in.size() - pos < 8)
        return false;
    v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | uint8_t(in[pos++]);
    return true;
}

} // namespace

void WritePatched(const std::string& path, const std::vector<AudioPatch>& patches) {
    UniqueFd src = UniqueFd::openRead(path);
    if (!patchesFit(src.get(), patches, path))
        throw FileError::refused(
            "The audio is not as it was when the change was made; nothing written", path);
    const uint64_t size = fileSizeOf(src.get(), path);
    AtomicReplace(path, [&](int fd) {
        uint64_t from = 0, to = 0;
        for (const AudioPatch& p : patches) {
            CopyBytes(src.get(), from, fd, to, p.offset - from, path);
            to += p.offset - from;
            WriteAllAt(fd, p.inserted.data(), p.inserted.size(), static_cast<long long>(to), path);
            to += p.inserted.size();
            from = p.offset + p.removed.size();
        }
        CopyBytes(src.get(), from, fd, to, size - from, path);
    });
}

std::vector<AudioPatch> InvertedPatches(const std::vector<AudioPatch>& patches) {
    std::vector<AudioPatch> out;
    long long shift = 0;
    for (const AudioPatch& p : patches) {
        out.push_back({uint64_t(static_cast<long long>(p.offset) + shift), p.inserted, p.removed});
        shift +=
            static_cast<long long>(p.inserted.size()) - static_cast<long long>(p.removed.size());
    }
    return out;
}

PatchedState PatchStateOf(const std::string& path, const std::vector<AudioPatch>& patches) {
    UniqueFd fd = UniqueFd::openRead(path);
    if (patchesFit(fd.get(), patches, path))
        return PatchedState::before;
    if (patchesFit(fd.get(), InvertedPatches(patches), path))
        return PatchedState::after;
    return PatchedState::neither;
}

uint64_t FileContentHash(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    std::string block(size_t(1) << 20, '\0');
    uint64_t h = 14695981039346656037ULL;
    long long offset = 0;
    for (;;) {
        const size_t got = ReadAt(fd.get(), block.data(), block.size(), offset, path);
        if (got == 0)
            break;
        for (size_t i = 0; i < got; ++i) {
            h ^= uint8_t(block[i]);
            h *= 1099511628211ULL;
        }
        offset += static_cast<long long>(got);
    }
    return h;
}

std::string SerializeAudioPatches(const std::vector<AudioPatch>& patches) {
    std::string out = "AP1";
    put64(out, patches.size());
    for (const AudioPatch& p : patches) {
        put64(out, p.offset);
        put64(out, p.removed.size());
        out += p.removed;
        put64(out, p.inserted.size());
        out += p.inserted;
    }
    return out;
}

bool ParseAudioPatches(const std::string& blob, std::vector<AudioPatch>& out) {
    out.clear();
    if (blob.empty())
        return true;
    if (blob.compare(0, 3, "AP1") != 0)
        return false;
    size_t pos = 3;
    uint64_t n = 0;
    if (!get64(blob, pos, n))
        return false;
    for (uint64_t i = 0; i < n; ++i) {
        AudioPatch p;
        uint64_t len = 0;
        if (!get64(blob, pos, p.offset) || !get64(blob, pos, len) || blob.size() - pos < len)
            return false;
        p.removed = blob.substr(pos, size_t(len));
        pos += size_t(len);
        if (!get64(blob, pos, len) || blob.size() - pos < len)
            return false;
        p.inserted = blob.substr(pos, size_t(len));
        pos += size_t(len);
        out.push_back(std::move(p));
    }
    return pos == blob.size();
}

} // namespace tavrin
