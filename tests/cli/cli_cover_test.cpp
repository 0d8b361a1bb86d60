// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli cover end to end: a folder's 3000x3000 folder.jpg embedded at --max-size 1000 as
// each file's front cover (read back by mutagen and decoded), --dry-run, --extract writing
// cover.jpg once and never replacing it, --list-missing, usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "ops/image_codec.h"
#include "support/image_fixture.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// Makes a grey test image: i / 3 gives the three channels of a pixel the same value, which runs
// from 0 to 250 and starts again at pixel 251. The size is multiplied as size_t, not int.
RgbImage Plain(int w, int h) {
    RgbImage image{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t((i / 3) % 251);
    return image;
}

// Starts every test with two tagged files. a.mp3 has a back picture (type 4) and a front cover
// (type 3), while b.mp3 has no picture, so embedding is tried both as a replacement and as an
// addition.
class CliCover : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        Bytes withBack = Text23("TIT2", "A");
        Put(withBack, Apic23(4, "image/png", "back", Bytes(30, 8)));
        Put(withBack, Apic23(3, "image/png", "", Bytes(30, 9)));
        WriteFileBytes(file("a.mp3"), Mp3(Id3v2Tag(3, withBack, 32)));
        WriteFileBytes(file("b.mp3"), Mp3(Id3v2Tag(3, Text23("TIT2", "B"), 32)));
    }
    // The front cover as mutagen reads it: "type mime", its data saved to `out`.
    std::string frontCover(const std::string& path, const std::string& out) {
        // Counting the type 3 pictures tells a replaced cover from a second one added beside it.
        // With no front cover, fronts[0] raises an error and the exit status check fails.
        ProcessResult r = RunPython(R"PY(
import sys
from mutagen.id3 import ID3
fronts = [f for f in ID3(sys.argv[1]).getall("APIC") if f.type == 3]
print(len(fronts), int(fronts[0].type), fronts[0].mime)
open(sys.argv[2], "wb").write(fronts[0].data)
)PY",
                                    {path, out});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return r.out;
    }
};

TEST_F(CliCover, FromFolderEmbedsTheScaledImageAsEveryFilesFrontCover) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not installed";
    WriteFileBytes(file("folder.jpg"), EncodeJpeg(Plain(3000, 3000), 90));
    // Taken before any run, to prove later that rewriting the tag left the audio as it was.
    const Bytes audio = AudioBytes(file("a.mp3"));

    ProcessResult dry = run({"cover", "--from-folder", "--max-size", "1000", "--dry-run", music});
    EXPECT_EQ(dry.exitStatus, 0) << dry.err;
    EXPECT_EQ(OutputLines(dry.out).size(), 2u) << dry.out;
    // b.mp3 is the file to ask, since a.mp3 has a front cover from the start.
    EXPECT_EQ(GetPictureOfType(file("b.mp3"), 3).found, false) << "--dry-run changes nothing";

    ProcessResult r = run({"cover", "--from-folder", "--max-size", "1000", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(OutputLines(r.out),
              (std::vector<std::string>{"OK\t" + file("a.mp3"), "OK\t" + file("b.mp3")}));
    for (const char* name : {"a.mp3", "b.mp3"}) {
        const std::string saved = dir.file(std::string(name) + ".cover");
        EXPECT_EQ(frontCover(file(name), saved), "1 3 image/jpeg\n") << name;
        // The saved data is decoded, so the scaled size is measured on the image itself and not
        // taken from what the program reports.
        const RgbImage cover = DecodeImage(ReadFileBytes(saved));
        EXPECT_EQ(cover.width, 1000) << name;
        EXPECT_EQ(cover.height, 1000) << name;
    }
    const std::vector<std::string> frames = MutagenFrames(file("a.mp3"));
    // The back picture must survive the new front cover, with its description and its 30 bytes.
    EXPECT_NE(std::find(frames.begin(), frames.end(), "APIC[4|image/png|back]=30"), frames.end());
    EXPECT_EQ(AudioBytes(file("a.mp3")), audio);
}

// A cut or damaged image never replaces a good front cover: `picture`, `cover --from-folder`
// unscaled (embedded as it is when it decodes) and scaled each fail every file with the cause
// and leave it byte for byte.
TEST_F(CliCover, AnImageThatDoesNotDecodeIsRefusedAndTheFilesStayAsTheyAre) {
    const Bytes good = JpegImage(40, 40);
    WriteFileBytes(file("a.mp3"), Mp3(Id3v2Tag(3, Apic23(3, "image/jpeg", "", good), 32)));
    const std::string images = dir.mkdir("images");
    for (const DamagedImage& image : DamagedImages()) {
        SCOPED_TRACE(image.what);
        const std::string path = images + "/" + image.name;
        WriteFileBytes(path, image.bytes);
        // cover --from-folder looks in the files' own folder: the image goes beside them.
        WriteFileBytes(file(image.name), image.bytes);
        const Bytes a = ReadFileBytes(file("a.mp3")), b = ReadFileBytes(file("b.mp3"));
        const struct {
            const char* command;
            std::vector<std::string> args;
            std::string image;
        } runs[] = {
            {"picture", {"picture", "--image", path, music}, path},
            {"cover", {"cover", "--from-folder", "--names", image.name, music}, file(image.name)},
            {"cover --max-size",
             {"cover", "--from-folder", "--names", image.name, "--max-size", "16", music},
             file(image.name)},
        };
        for (const auto& c : runs) {
            SCOPED_TRACE(c.command);
            ProcessResult r = run(c.args);
            EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
            const std::vector<std::string> lines = OutputLines(r.out);
            ASSERT_EQ(lines.size(), 2u) << r.out;
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::string start = "ERROR: the image cannot be read: " + c.image + ": ";
                EXPECT_EQ(lines[i].rfind(start, 0), 0u) << lines[i];
                EXPECT_NE(lines[i].find('\t' + file(i == 0 ? "a.mp3" : "b.mp3")), std::string::npos)
                    << lines[i];
            }
            EXPECT_EQ(ReadFileBytes(file("a.mp3")), a);
            EXPECT_EQ(ReadFileBytes(file("b.mp3")), b);
        }
        std::filesystem::remove(file(image.name));
    }
    EXPECT_EQ(GetPictureOfType(file("a.mp3"), 3).data, good);
}

TEST_F(CliCover, ExtractWritesCoverJpgOnceAndNeverOverwrites) {
    const Bytes jpeg = EncodeJpeg(Plain(16, 16), 90);
    WriteFileBytes(file("a.mp3"), Mp3(Id3v2Tag(3, Apic23(3, "image/jpeg", "", jpeg))));
    WriteFileBytes(file("b.mp3"), Mp3(Id3v2Tag(3, Apic23(3, "image/jpeg", "", Bytes(12, 5)))));
    WriteFileBytes(file("c.mp3"), Mp3(Id3v2Tag(3, Text23("TIT2", "C"))));
    const std::string cover = file("cover.jpg");

    ProcessResult r = run({"cover", "--extract", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(OutputLines(r.out),
              (std::vector<std::string>{"OK: wrote " + cover + "\t" + file("a.mp3"),
                                        "SKIP: " + cover + " exists\t" + file("b.mp3"),
                                        "SKIP: no front cover\t" + file("c.mp3")}));
    EXPECT_EQ(ReadFileBytes(cover), jpeg);
    ProcessResult again = run({"cover", "--extract", music});
    EXPECT_EQ(OutputLines(again.out)[0], "SKIP: " + cover + " exists\t" + file("a.mp3"));
    EXPECT_EQ(ReadFileBytes(cover), jpeg);

    ProcessResult missing = run({"cover", "--list-missing", music});
    EXPECT_EQ(missing.exitStatus, 0) << missing.err;
    EXPECT_EQ(missing.out, file("c.mp3") + "\n");
}

TEST_F(CliCover, UsageErrors) {
    // In order: no action, two actions at once, a size of zero, a size with a unit, an empty name
    // in the list, a size given to --extract, and --dry-run with an action that only lists.
    const std::vector<std::vector<std::string>> cases = {
        {"cover", music},
        {"cover", "--from-folder", "--extract", music},
        {"cover", "--from-folder", "--max-size", "0", music},
        {"cover", "--from-folder", "--max-size", "12px", music},
        {"cover", "--from-folder", "--names", "a.jpg,,b.jpg", music},
        {"cover", "--extract", "--max-size", "10", music},
        {"cover", "--list-missing", "--dry-run", music},
    };
    for (const auto& args : cases) {
        ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, 2) << args[1] << " " << r.err;
    }
}

} // namespace
} // namespace tavrin
