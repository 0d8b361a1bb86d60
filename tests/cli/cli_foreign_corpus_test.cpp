// SPDX-License-Identifier: GPL-3.0-or-later
// Other libraries' test files (FLAC, Ogg, Opus, MP4, WAV, AIFF; real-world and broken on purpose),
// under their own names and renamed to ".mp3", through every changing command: none of them holds
// an MP3 stream and the other containers are not written yet, so each keeps every byte and its
// name, and no command crashes or hangs on one. Under their own names each is listed: read, or
// with the reason it cannot be in its Status.
// The corpus is read from $TAVRIN_FOREIGN_TESTDATA, else the folder the build was configured with;
// without it the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "ops/image_codec.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

std::string ForeignCorpus() {
    if (const char* env = std::getenv("TAVRIN_FOREIGN_TESTDATA"); env && *env)
        return env;
#ifdef TAVRIN_FOREIGN_TESTDATA
    return TAVRIN_FOREIGN_TESTDATA;
#else
    return {};
#endif
}

class CliForeignCorpus : public CliTest {};

TEST_F(CliForeignCorpus, EveryChangingCommandLeavesEveryFileThatHoldsNoMp3StreamAsItIs) {
    const std::string corpus = ForeignCorpus();
    if (corpus.empty() || !fs::is_directory(corpus))
        GTEST_SKIP() << "no foreign test files at '" << corpus << "'";

    // Each file twice: its own name (listed, and refused: not written yet or not what the name
    // says) and NAME.mp3 (listed, and refused for its content).
    std::map<std::string, Bytes> before;
    for (const auto& lib : fs::directory_iterator(corpus)) {
        if (!lib.is_directory())
            continue;
        for (const auto& entry : fs::directory_iterator(lib.path())) {
            if (!entry.is_regular_file())
                continue;
            const Bytes bytes = ReadFileBytes(entry.path().string());
            const std::string base =
                lib.path().filename().string() + "/" + entry.path().filename().string();
            before[put(base, bytes)] = bytes;
            before[put(base + ".mp3", bytes)] = bytes;
        }
    }
    ASSERT_FALSE(before.empty());
    // The image of picture, and of cover --from-folder in each folder of the copies.
    const Bytes jpeg = EncodeJpeg(RgbImage{16, 16, std::vector<uint8_t>(16 * 16 * 3, 128)}, 90);
    const std::string cover = dir.file("cover.jpg");
    WriteFileBytes(cover, jpeg);
    for (const auto& sub : fs::directory_iterator(music))
        WriteFileBytes((sub.path() / "cover.jpg").string(), jpeg);
    const std::string lines = dir.file("import.txt");
    WriteFileText(lines, "A - B\n");

    const std::vector<std::vector<std::string>> commands = {
        {"write", "--list", "v1", "--title", "T", "--artist", "A", "--track", "1"},
        {"write", "--list", "v2", "--title", "T", "--album", "B", "--year", "2001"},
        {"lyrics", "--text", "la la"},
        {"picture", "--image", cover},
        {"cover", "--from-folder", "--names", "cover.jpg"},
        {"tag-from-name", "--list", "v2", "--format", "<Title>"},
        {"tag-from-name", "--list", "v1", "--format", "<Title>"},
        {"rename", "--list", "v2", "--format", "<Title>"},
        {"copy", "--to", "v1"},
        {"copy", "--to", "v2"},
        {"sync"},
        {"remove", "--what", "v1"},
        {"remove", "--what", "v2"},
        {"remove", "--what", "lyrics"},
        {"remove", "--what", "pictures"},
        {"remove", "--what", "non-id3"},
        {"clean-v1"},
        {"case", "--list", "v1"},
        {"case", "--list", "v2"},
        {"clean-names"},
        {"convert", "--to", "2.4"},
        {"fix-encoding", "--from", "CP1251", "--v1"},
        {"number", "--list", "v2"},
        {"replace", "--list", "v2", "--field", "title", "--find", "a", "--with", "b"},
        {"replace", "--list", "v2", "--field", "title", "--find", "a", "--with", "b", "--regex"},
        {"import", "--list", "v2", "--file", lines, "--format", "<Artist> - <Title>", "--partial"},
    };
    for (auto args : commands) {
        const std::string name = args[0] + (args.size() > 1 ? " " + args[1] + " " + args[2] : "");
        args.push_back("--recurse");
        args.push_back(music);
        const ProcessResult r = run(args);
        // A usage error would mean the command never ran over the files: the check below would
        // then prove nothing.
        EXPECT_NE(r.exitStatus, 2) << name << "\n" << r.err;
        EXPECT_LT(r.exitStatus, 128) << name << " ended by a signal\n" << r.err;
        for (const auto& [path, bytes] : before) {
            ASSERT_TRUE(fs::exists(path)) << name << " moved " << path;
            EXPECT_EQ(ReadFileBytes(path), bytes) << name << " changed " << path;
        }
    }
}

TEST_F(CliForeignCorpus, EveryFileIsListedReadOrWithItsReason) {
    const std::string corpus = ForeignCorpus();
    if (corpus.empty() || !fs::is_directory(corpus))
        GTEST_SKIP() << "no foreign test files at '" << corpus << "'";
    std::vector<std::string> copies;
    for (const auto& lib : fs::directory_iterator(corpus)) {
        if (!lib.is_directory())
            continue;
        for (const auto& entry : fs::directory_iterator(lib.path()))
            if (entry.is_regular_file())
                copies.push_back(
                    put(lib.path().filename().string() + "/" + entry.path().filename().string(),
                        ReadFileBytes(entry.path().string())));
    }
    ASSERT_FALSE(copies.empty());
    const ProcessResult r = run({"export", "--list", "v2", "--columns",
                                 "FilePath,MPEGVersion,Length,Status", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::map<std::string, std::pair<std::string, std::string>> rows; // path -> codec, status
    for (const std::string& line : OutputLines(r.out)) {
        std::vector<std::string> cells;
        for (size_t pos = 0;;) {
            const size_t tab = line.find('\t', pos);
            std::string cell = line.substr(pos, tab == std::string::npos ? tab : tab - pos);
            if (!cell.empty() && cell.back() == '\r')
                cell.pop_back();
            cells.push_back(cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : cell);
            if (tab == std::string::npos)
                break;
            pos = tab + 1;
        }
        if (cells.size() == 4)
            rows[cells[0]] = {cells[1], cells[3]};
    }
    int read = 0;
    for (const std::string& path : copies) {
        SCOPED_TRACE(path);
        const std::string name = fs::path(path).filename().string();
        if (name == "README.md")
            continue;
        ASSERT_EQ(rows.count(path), 1u) << r.out;
        const auto& [codec, status] = rows.at(path);
        if (status.empty()) {
            EXPECT_FALSE(codec.empty());
            ++read;
        } else {
            EXPECT_EQ(status.rfind("ERROR: ", 0), 0u) << status;
            EXPECT_GT(status.size(), 12u) << "a reason, not only ERROR";
        }
    }
    // Most of the files are sound: a reader that refused everything would prove nothing.
    EXPECT_GT(read, static_cast<int>(copies.size()) / 2);
}

} // namespace
} // namespace tavrin::test
