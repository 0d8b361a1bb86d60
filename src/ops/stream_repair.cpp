// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/stream_repair.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "mpeg/stream_walk.h"
#include "ops/stream_check.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/mpeg_frame_header.h"

namespace tavrin {

namespace {

void putBe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}
void putBe16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v >> 8);
    s[at + 1] = char(v & 0xFF);
}

std::string readRange(int fd, long long offset, long long size, const std::string& path) {
    std::string out(size_t(size), '\0');
    if (ReadAt(fd, out.data(), out.size(), offset, path) != out.size())
        throw FileError::endOfFile(path);
    return out;
}

std::string where(long long offset, long long bytes) {
    return " (" + std::to_string(offset) + ", " + std::to_string(bytes) + " bytes)";
}

struct Removal {
    long long offset = 0, size = 0;
    std::string what;
};

bool isMono(uint32_t h) {
    return ((h >> 6) & 3) == 3;
}

int sideInfo(uint32_t h) {
    if (MpegVersionNumber(h) == 1.0)
        return isMono(h) ? 17 : 32;
    return isMono(h) ? 9 : 17;
}

// The Xing/Info fields of `frame` (its tag at `xo`) set from the stream: name, frame and byte
// counts, TOC (each percent of the playing time as a 256th of the bytes), the LAME tag's
// music length and CRCs. Only the fields the flags say are there are written.
void fillHeader(std::string& frame, int xo, bool vbr, uint32_t flags, uint32_t frames,
                uint32_t bytes, const std::vector<long long>& frameOffsets, const VbrHeader* lame,
                uint16_t musicCrc) {
    std::memcpy(&frame[size_t(xo)], vbr ? "Xing" : "Info", 4);
    putBe32(frame, size_t(xo) + 4, flags);
    size_t off = size_t(xo) + 8;
    if (flags & 1) {
        putBe32(frame, off, frames);
        off += 4;
    }
    if (flags & 2) {
        putBe32(frame, off, bytes);
        off += 4;
    }
    if (flags & 4) {
        for (int i = 0; i < 100; ++i) {
            long long value = 0;
            if (!frameOffsets.empty() && bytes > 0) {
                const size_t k = std::min(frameOffsets.size() - 1,
                                          size_t(uint64_t(i) * frameOffsets.size() / 100));
                value = std::min<long long>(255, frameOffsets[k] * 256 / bytes);
            }
            frame[off + size_t(i)] = char(value);
        }
    }
    if (lame && lame->lame) {
        const size_t l = size_t(lame->lameOffset);
        putBe32(frame, l + 28, bytes);
        putBe16(frame, l + 32, musicCrc);
        putBe16(frame, l + 34, LameCrc16(reinterpret_cast<const uint8_t*>(frame.data()), l + 34));
    }
}

// A silent Layer III frame of the stream's version, sample rate and channel mode that holds a
// Xing header with frames, bytes, TOC and quality: the smallest bitrate it fits in, no CRC.
std::string newXingFrame(uint32_t first) {
    uint32_t h = (first & ~((0xFu << 12) | (1u << 9))) | (1u << 16);
    const int xo = 4 + sideInfo(h);
    for (uint32_t index = 1; index < 15; ++index) {
        const uint32_t candidate = h | (index << 12);
        const int len = MpegFrameLength(candidate, MpegTableBitrate(candidate));
        if (len >= xo + 120) {
            std::string frame(size_t(len), '\0');
            putBe32(frame, 0, candidate);
            return frame;
        }
    }
    return std::string();
}

} // namespace

StreamRepairPlan PlanStreamRepair(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    WalkOptions options;
    options.hash = false;
    options.keepFrameOffsets = true;
    const StreamWalk w = WalkStreamFd(fd.get(), path, options);
    StreamRepairPlan plan;
    if (w.firstFrame < 0) {
        plan.left.push_back("no-frames: no MPEG audio frame; nothing to repair");
        return plan;
    }
    std::vector<Removal> removals;
    for (const StreamGap& g : w.gaps) {
        switch (g.kind) {
        case GapKind::junk:
            if (g.offset < w.firstFrame)
                plan.left.push_back("resync: the bytes before the first frame" +
                                    where(g.offset, g.size) + " are left as they are");
            else
                removals.push_back({g.offset, g.size, "remove junk between frames"});
            break;
        case GapKind::id3v2:
            plan.left.push_back("id3-in-audio: the ID3v2 tag inside the audio" +
                                where(g.offset, g.size) + " is left as it is");
            break;
        case GapKind::cutFrame:
            removals.push_back({g.offset, g.size, "remove the cut last frame"});
            break;
        case GapKind::tail:
            removals.push_back({g.offset, g.size, "remove junk after the last frame"});
            break;
        }
    }
    for (const StreamGap& x : w.extraHeaders)
        removals.push_back({x.offset, x.size, "remove the Xing/Info header of a joined stream"});
    std::sort(removals.begin(), removals.end(),
              [](const Removal& a, const Removal& b) { return a.offset < b.offset; });

    bool streamChange = false;
    for (const StreamIssue& i : w.issues) {
        if (i.kind == StreamFinding::twoStreams &&
            std::none_of(w.extraHeaders.begin(), w.extraHeaders.end(),
                         [&i](const StreamGap& x) { return x.offset == i.offset; })) {
            streamChange = true;
            plan.left.push_back("two-streams: " + i.detail +
                                "; streams of other formats cannot share one header");
        }
        if (i.kind == StreamFinding::frameCrc)
            plan.left.push_back("frame-crc: " + i.detail +
                                "; the frames' data is damaged and is left as it is");
    }

    // Offsets in the repaired file of a frame of the file as it is.
    auto removedBefore = [&removals](long long off) {
        long long n = 0;
        for (const Removal& r : removals)
            if (r.offset + r.size <= off)
                n += r.size;
        return n;
    };
    const bool headerFinding = w.has(StreamFinding::vbrHeaderFrames) ||
                               w.has(StreamFinding::vbrHeaderBytes) ||
                               w.has(StreamFinding::xingOnCbr) || w.has(StreamFinding::infoOnVbr) ||
                               w.has(StreamFinding::lameCrc) || !w.extraHeaders.empty();
    const VbrHeader& v = w.header;
    std::vector<AudioPatch> patches;
    if (!streamChange && (v.kind == VbrHeaderKind::xing || v.kind == VbrHeaderKind::info) &&
        (headerFinding || !removals.empty())) {
        if (!v.hasFrames || !v.hasBytes) {
            plan.left.push_back("the " +
                                std::string(v.kind == VbrHeaderKind::xing ? "Xing" : "Info") +
                                " header holds no frame or byte count; not rebuilt");
        } else {
            const std::string old = readRange(fd.get(), v.frameOffset, v.frameLength, path);
            std::string frame = old;
            const uint32_t bytes = uint32_t(v.frameLength + w.frameBytes);
            std::vector<long long> offsets;
            for (long long off : w.frameOffsets)
                offsets.push_back(off - removedBefore(off) - v.frameOffset);
            fillHeader(frame, v.tagOffset, w.vbr(), v.flags, uint32_t(w.frames), bytes, offsets, &v,
                       w.framesCrc);
            if (frame != old) {
                const char* name = w.vbr() ? "Xing" : "Info";
                std::string line = std::string("rebuild the ") + name +
                                   " header: " + std::to_string(w.frames) + " frames, " +
                                   std::to_string(bytes) + " bytes";
                if ((v.kind == VbrHeaderKind::xing) != w.vbr())
                    line += std::string(" (was \"") +
                            (v.kind == VbrHeaderKind::xing ? "Xing" : "Info") + "\")";
                plan.repairs.push_back(line + where(v.frameOffset, v.frameLength));
                patches.push_back({uint64_t(v.frameOffset), old, frame});
            }
        }
    } else if (v.kind == VbrHeaderKind::vbri && (headerFinding || !removals.empty())) {
        plan.left.push_back("the VBRI header is not rebuilt");
    } else if (!streamChange && v.kind == VbrHeaderKind::none && w.vbr()) {
        std::string frame =
            MpegLayerNumber(w.firstHeader) == 3 ? newXingFrame(w.firstHeader) : std::string();
        if (frame.empty()) {
            plan.left.push_back("no-vbr-header: a Xing header is added to Layer III only");
        } else {
            const long long len = static_cast<long long>(frame.size());
            const uint32_t bytes = uint32_t(len + w.frameBytes);
            std::vector<long long> offsets;
            for (long long off : w.frameOffsets)
                offsets.push_back(len + off - removedBefore(off) - w.firstFrame);
            const uint32_t h = (uint32_t(uint8_t(frame[0])) << 24) |
                               (uint32_t(uint8_t(frame[1])) << 16) |
                               (uint32_t(uint8_t(frame[2])) << 8) | uint8_t(frame[3]);
            fillHeader(frame, 4 + sideInfo(h), true, 0xF, uint32_t(w.frames), bytes, offsets,
                       nullptr, 0);
            plan.repairs.push_back("add a Xing header: " + std::to_string(w.frames) + " frames, " +
                                   std::to_string(bytes) + " bytes" + where(w.firstFrame, len));
            // Inserted before the first frame, which the patch holds too: so the file tells
            // whether the patch is in it (an insertion alone would fit either way).
            const long long firstLen = w.frameOffsets.size() > 1 ? w.frameOffsets[1] - w.firstFrame
                                                                 : w.lastFrameEnd - w.firstFrame;
            const std::string first = readRange(fd.get(), w.firstFrame, firstLen, path);
            patches.push_back({uint64_t(w.firstFrame), first, frame + first});
        }
    }
    for (const Removal& r : removals) {
        plan.repairs.push_back(r.what + where(r.offset, r.size));
        patches.push_back({uint64_t(r.offset), readRange(fd.get(), r.offset, r.size, path), ""});
    }
    std::stable_sort(patches.begin(), patches.end(),
                     [](const AudioPatch& a, const AudioPatch& b) { return a.offset < b.offset; });
    plan.patches = std::move(patches);
    return plan;
}

Operation RepairStreamsOperation() {
    Operation op;
    op.run = [](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        std::map<int, std::string> notes;
        std::vector<int> repaired;
        RunBatch(ctx, list, rows, "Repair Streams", [&](BatchItem& item) {
            const StreamRepairPlan plan = PlanStreamRepair(item.path);
            std::string note;
            for (const std::string& left : plan.left)
                note += (note.empty() ? "" : "; ") + left;
            if (plan.patches.empty() && note.empty())
                note = "nothing to repair";
            if (!note.empty())
                notes[item.row] = note;
            if (plan.patches.empty())
                return;
            if (ctx.journal)
                ctx.journal->recordAudioPatches(plan.patches); // committed before the write
            WritePatched(item.path, plan.patches);
            if (ctx.journal)
                ctx.journal->recordPatchedHash(FileContentHash(item.path));
            repaired.push_back(item.row);
        });
        for (const auto& [row, note] : notes) {
            FileState& state = ctx.cat.stateOfRow(list, row);
            if (state.osError == 0 && state.fileError == 0)
                state.reason = note;
        }
        // The rows show the stream as it is now.
        for (int row : repaired) {
            try {
                CheckStreamOfEntry(ctx.cat, ctx.cat.indexOfRow(list, row));
            } catch (const FileError&) {
                // Unreadable now: the row keeps what the batch loop read.
            }
        }
    };
    return op;
}

} // namespace tavrin
