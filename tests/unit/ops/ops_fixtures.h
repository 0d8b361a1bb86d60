// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixtures of the batch operation tests: folders of small MP3 files built in code (and by
// lame), a loaded catalogue with the rows in file-name order, a batch context with recorders,
// the ID3v2 frames as python3-mutagen reads them, and the audio bytes of a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/folder_scan.h"
#include "catalogue/row_sort.h"
#include "ops/batch_loop.h"
#include "platform/file_ops.h"
#include "support/bytes.h"
#include "support/mp3_fixture.h"
#include "support/mutagen.h"
#include "support/process.h"
#include "support/recorders.h"
#include "support/temp_dir.h"
#include "tags/appended_tags.h"
#include "tags/id3v2_access.h"

namespace tavrin::test {

// ---- Building tags -------------------------------------------------------------------------

inline void Put(Bytes& to, const Bytes& b) {
    to.insert(to.end(), b.begin(), b.end());
}
inline void Put(Bytes& to, const std::string& s) {
    to.insert(to.end(), s.begin(), s.end());
}

// An ID3v2.3 frame with a plain size.
inline Bytes Frame23(const std::string& id, const Bytes& data) {
    Bytes f = ToBytes(id);
    const uint32_t n = static_cast<uint32_t>(data.size());
    Put(f, Bytes{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0, 0});
    Put(f, data);
    return f;
}
inline Bytes Text23(const std::string& id, const std::string& latin1) {
    Bytes d{0};
    Put(d, latin1);
    return Frame23(id, d);
}
// COMM / USLT: encoding 0, language, description, NUL, text.
inline Bytes LangText23(const std::string& id, const std::string& lang, const std::string& desc,
                        const std::string& text) {
    Bytes d{0};
    Put(d, lang);
    Put(d, desc);
    d.push_back(0);
    Put(d, text);
    return Frame23(id, d);
}
inline Bytes Apic23(int type, const std::string& mime, const std::string& desc, const Bytes& data) {
    Bytes d{0};
    Put(d, mime);
    d.push_back(0);
    d.push_back(uint8_t(type));
    Put(d, desc);
    d.push_back(0);
    Put(d, data);
    return Frame23("APIC", d);
}

// A Lyrics3 v2.00 tag holding `lyrics`.
inline Bytes Lyrics3v2(const std::string& lyrics) {
    auto field = [](const std::string& id, const std::string& data) {
        char len[6];
        std::snprintf(len, sizeof len, "%05zu", data.size());
        return id + len + data;
    };
    std::string body = "LYRICSBEGIN" + field("IND", "10") + field("LYR", lyrics);
    char size[7];
    std::snprintf(size, sizeof size, "%06zu", body.size());
    return ToBytes(body + size + "LYRICS200");
}

// The audio of every fixture: a few frames.
inline Bytes FixtureAudio(int frames = 4) {
    return Mp3Builder().frames(FrameSpec{}, frames).build();
}

// A file of `tag` + audio + `tail`.
inline Bytes Mp3(const Bytes& tag, const Bytes& tail = {}) {
    Bytes b = tag;
    Put(b, FixtureAudio());
    Put(b, tail);
    return b;
}

// The bytes from the first audio frame to the first appended tag (as our readers find them).
inline Bytes AudioBytes(const std::string& path) {
    Bytes all = ReadFileBytes(path);
    const uint64_t start = Id3v2TagSize(all.data(), all.size());
    const uint64_t tail = ReadAppendedTags(path).size;
    if (start + tail > all.size())
        return {};
    return Bytes(all.begin() + long(start), all.end() - long(tail));
}

// ---- Timestamps ----------------------------------------------------------------------------

inline void SetMtime(const std::string& path, time_t sec) {
    FileTimes t;
    t.modified.tv_sec = sec;
    t.modified.tv_nsec = 123456789;
    SetFileTimes(path, t);
}
inline timespec Mtime(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

// ---- A folder loaded into a catalogue --------------------------------------------------------

class OpsTest : public ::testing::Test {
  protected:
    TempDir dir;
    TrackCatalogue cat;
    RecordingNotifier notifier;
    RecordingProgress progress;
    bool ready = true;
    BatchContext ctx{cat, notifier, progress, &ready, false};

    std::string put(const std::string& name, const Bytes& bytes) {
        std::string p = dir.file(name);
        WriteFileBytes(p, bytes);
        return p;
    }
    // Loads the folder; both lists in file-name order.
    void load() {
        NullProgress quiet;
        LoadFolder(cat, dir.path(), false, ScanHooks{}, quiet);
        SortRows(cat, ListId::v1, colFileName, true);
        SortRows(cat, ListId::v2, colFileName, true);
    }
    int rowOf(ListId list, const std::string& name) {
        return FindRowByPath(cat, list, dir.file(name));
    }
    std::vector<int> allRows(ListId list) {
        std::vector<int> r(size_t(cat.rowCount(list)));
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = int(i);
        return r;
    }
    std::string status(ListId list, const std::string& name) {
        return cat.cellText(list, rowOf(list, name),
                            list == ListId::v1 ? colV1Status : colV2Status);
    }
    std::string cell(ListId list, const std::string& name, int column) {
        return cat.cellText(list, rowOf(list, name), column);
    }
};

// ---- python3-mutagen -----------------------------------------------------------------------

// The ID3v2 frames of a file as mutagen reads them (untranslated), one line per frame,
// sorted: "TIT2=Song", "COMM[desc|lang]=text", "USLT[desc|lang]=text",
// "APIC[type|mime|desc]=<bytes>"; "NOTAG" for a file without a tag; "VERSION=2.3.0" first.
inline std::vector<std::string> MutagenFrames(const std::string& path) {
    static const char* script = R"PY(
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
try:
    t = ID3(sys.argv[1], translate=False, load_v1=False)
except ID3NoHeaderError:
    print("NOTAG"); sys.exit(0)
out = []
for f in t.values():
    fid = f.FrameID
    if fid in ("COMM", "USLT"):
        out.append("%s[%s|%s]=%s" % (fid, f.desc, f.lang, f.text if fid == "USLT" else "/".join(f.text)))
    elif fid == "APIC":
        out.append("APIC[%d|%s|%s]=%d" % (f.type, f.mime, f.desc, len(f.data)))
    elif hasattr(f, "text"):
        out.append("%s=%s" % (fid, "/".join(str(x) for x in f.text)))
    else:
        out.append(fid)
out = sorted(set(out))
print("VERSION=%d.%d.0" % (t.version[0], t.version[1]))
for line in out:
    print(line)
)PY";
    ProcessResult r = RunPython(script, {path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return OutputLines(r.out);
}

// `frames` less the lines starting with one of `prefixes`, plus `added`, sorted (the version
// line first, as MutagenFrames gives it).
inline std::vector<std::string> Edited(std::vector<std::string> frames,
                                       const std::vector<std::string>& prefixes,
                                       const std::vector<std::string>& added) {
    std::string version;
    if (!frames.empty() && frames[0].rfind("VERSION=", 0) == 0) {
        version = frames[0];
        frames.erase(frames.begin());
    }
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const std::string& line) {
                                    for (const std::string& p : prefixes)
                                        if (line.rfind(p, 0) == 0)
                                            return true;
                                    return false;
                                }),
                 frames.end());
    frames.insert(frames.end(), added.begin(), added.end());
    std::sort(frames.begin(), frames.end());
    if (!version.empty())
        frames.insert(frames.begin(), version);
    return frames;
}

} // namespace tavrin::test
