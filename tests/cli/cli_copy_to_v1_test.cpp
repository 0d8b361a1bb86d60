// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli copy --to v1: a text the ID3v1 code page cannot hold is not copied into the
// trailer as "?": the field keeps its bytes, the other fields are copied, and the Status and
// the dry run's NOTE name it.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tavrin::test {
namespace {

class CliCopyToV1 : public CliTest {};

TEST_F(CliCopyToV1, ATextTheCodePageCannotHoldIsNamedNotWrittenAsQuestionMarks) {
    // TIT2 "Кино" (UTF-16) and TPE1 "Band" (ISO-8859-1); the trailer's title "Old".
    Bytes frames = {'T',  'I',  'T',  '2',  0,    0,    0,    11,   0,    0,   1,
                    0xFF, 0xFE, 0x1A, 0x04, 0x38, 0x04, 0x3D, 0x04, 0x3E, 0x04};
    Bytes artist = Id3v2TextFrame("TPE1", "Band");
    frames.insert(frames.end(), artist.begin(), artist.end());
    const std::string path = put("a.mp3", Id3v1Spec{.title = "Old"}, frames);
    const std::string note = "ID3v1.1 Title not written: CP1252 cannot hold \"Кино\"";

    ProcessResult dry = run({"copy", "--to", "v1", "--fields", "title,artist", "--dry-run", music});
    EXPECT_EQ(dry.exitStatus, 0) << dry.err;
    EXPECT_NE(dry.out.find("NOTE\t" + path + "\t" + note + "\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("SET\t" + path + "\tID3v1 Artist\t\tBand\n"), std::string::npos)
        << dry.out;
    EXPECT_EQ(dry.out.find("ID3v1 Title"), std::string::npos) << dry.out;

    ProcessResult r = run({"copy", "--to", "v1", "--fields", "title,artist", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK: " + note + "\t" + path + "\n");
    const Bytes b = ReadFileBytes(path);
    EXPECT_EQ(std::string(b.end() - 125, b.end() - 122), "Old");
    EXPECT_EQ(b[size_t(b.size() - 122)], 0);
    EXPECT_EQ(std::string(b.end() - 95, b.end() - 91), "Band");
}

} // namespace
} // namespace tavrin::test
