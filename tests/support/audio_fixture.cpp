// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/audio_fixture.h"

#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "support/mutagen.h"
#include "support/process.h"

namespace tavrin::test {

namespace {

bool onPath(const std::string& tool) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (::access((dir + tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

void mustRun(const std::vector<std::string>& argv) {
    const ProcessResult r = RunProcess(argv);
    if (r.exitStatus != 0)
        throw std::runtime_error(argv[0] + " failed: " + r.err);
}

const char* const kTagScript = R"PY(
import sys, base64
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.oggopus import OggOpus
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.wave import WAVE
from mutagen.aiff import AIFF
from mutagen.id3 import TIT2, TPE1, TALB, TDRC, TRCK, TCON, TPE2, COMM, APIC, TXXX, USLT
png = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAIAAAA2iEnWAAAAEklEQVR4nGP4z8DAwMDAwMDAAAA7AAXT8cQkAAAAAElFTkSuQmCC")
path, kind = sys.argv[1], sys.argv[2]
def pic():
    p = Picture(); p.type = 3; p.mime = "image/png"; p.width = 2; p.height = 3; p.depth = 24
    p.data = png
    return p
if kind in ("flac", "vorbis", "opus"):
    f = {"flac": FLAC, "vorbis": OggVorbis, "opus": OggOpus}[kind](path)
    f["TITLE"] = "Tone Title"; f["ARTIST"] = ["Ann", "Bob"]; f["ALBUM"] = "Album X"
    f["DATE"] = "2021"; f["TRACKNUMBER"] = "3"; f["TRACKTOTAL"] = "12"; f["GENRE"] = "Jazz"
    f["ALBUMARTIST"] = "Various"; f["COMMENT"] = "A comment"; f["DISCNUMBER"] = "1"
    f["DISCTOTAL"] = "2"; f["COMPOSER"] = "Cee"; f["BPM"] = "120"; f["ORGANIZATION"] = "Label Co"
    f["MYSTERYFIELD"] = "unknown"; f["LYRICS"] = "la la"
    if kind == "flac":
        f.add_picture(pic())
    else:
        f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(pic().write()).decode()]
    f.save()
elif kind == "m4a":
    f = MP4(path)
    f["\xa9nam"] = "Tone Title"; f["\xa9ART"] = ["Ann", "Bob"]; f["\xa9alb"] = "Album X"
    f["\xa9day"] = "2021"; f["trkn"] = [(3, 12)]; f["\xa9gen"] = "Jazz"; f["aART"] = "Various"
    f["\xa9cmt"] = "A comment"; f["disk"] = [(1, 2)]; f["\xa9wrt"] = "Cee"; f["tmpo"] = [120]
    f["----:com.apple.iTunes:LABEL"] = [MP4FreeForm(b"Label Co")]
    f["----:com.apple.iTunes:MYSTERY"] = [MP4FreeForm(b"unknown")]; f["\xa9lyr"] = "la la"
    f["covr"] = [MP4Cover(png, MP4Cover.FORMAT_PNG)]
    f.save()
else:
    f = (WAVE if kind == "wav" else AIFF)(path)
    f.add_tags()
    t = f.tags
    t.add(TIT2(encoding=3, text="Tone Title")); t.add(TPE1(encoding=3, text=["Ann", "Bob"]))
    t.add(TALB(encoding=3, text="Album X")); t.add(TDRC(encoding=3, text="2021"))
    t.add(TRCK(encoding=3, text="3/12")); t.add(TCON(encoding=3, text="Jazz"))
    t.add(TPE2(encoding=3, text="Various"))
    t.add(COMM(encoding=3, lang="eng", desc="", text="A comment"))
    t.add(TXXX(encoding=3, desc="MYSTERY", text="unknown"))
    t.add(USLT(encoding=3, lang="eng", desc="", text="la la"))
    t.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=png))
    f.save()
)PY";

const char* kindName(AudioFormat format) {
    switch (format) {
    case AudioFormat::flac:
        return "flac";
    case AudioFormat::oggVorbis:
        return "vorbis";
    case AudioFormat::opus:
        return "opus";
    case AudioFormat::m4a:
        return "m4a";
    case AudioFormat::wav:
        return "wav";
    case AudioFormat::aiff:
        return "aiff";
    }
    return "";
}

} // namespace

bool AudioToolsAvailable(std::string* missing) {
    for (const char* tool : {"flac", "oggenc", "opusenc", "ffmpeg"})
        if (!onPath(tool)) {
            if (missing)
                *missing = tool;
            return false;
        }
    if (!MutagenAvailable()) {
        if (missing)
            *missing = "python3-mutagen";
        return false;
    }
    return true;
}

void EncodeTone(const std::string& path, AudioFormat format) {
    const std::string wav = path + ".tone.wav";
    mustRun({"/usr/bin/ffmpeg",
             "-nostdin",
             "-loglevel",
             "error",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:duration=3.5:sample_rate=44100",
             "-ac",
             "2",
             "-c:a",
             "pcm_s16le",
             "-map_metadata",
             "-1",
             "-fflags",
             "+bitexact",
             "-f",
             "wav",
             wav});
    switch (format) {
    case AudioFormat::flac:
        mustRun({"/usr/bin/flac", "-s", "-f", wav, "-o", path});
        break;
    case AudioFormat::oggVorbis:
        mustRun({"/usr/bin/oggenc", "-Q", wav, "-o", path});
        break;
    case AudioFormat::opus:
        mustRun({"/usr/bin/opusenc", "--quiet", wav, path});
        break;
    case AudioFormat::m4a:
        mustRun({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a",
                 "aac", "-b:a", "128k", "-f", "ipod", path});
        break;
    case AudioFormat::wav:
        mustRun({"/bin/cp", wav, path});
        break;
    case AudioFormat::aiff:
        mustRun({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav, "-f", "aiff",
                 path});
        break;
    }
    ::unlink(wav.c_str());
}

void TagWithMutagen(const std::string& path, AudioFormat format) {
    const ProcessResult r = RunPython(kTagScript, {path, kindName(format)});
    if (r.exitStatus != 0)
        throw std::runtime_error("mutagen could not tag " + path + ": " + r.err);
}

MutagenStream ReadStreamWithMutagen(const std::string& path) {
    const ProcessResult r = RunPython("import sys, mutagen\n"
                                      "f = mutagen.File(sys.argv[1])\n"
                                      "print(f.info.length, getattr(f.info, 'sample_rate', 48000))",
                                      {path});
    if (r.exitStatus != 0)
        throw std::runtime_error("mutagen could not read " + path + ": " + r.err);
    MutagenStream s;
    const size_t space = r.out.find(' ');
    s.length = std::stod(r.out.substr(0, space));
    s.sampleRate = std::stoi(r.out.substr(space + 1));
    return s;
}

} // namespace tavrin::test
