// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli export with texts holding tabs, line breaks, quotes and commas: the tab-delimited
// text keeps one line per file, and --csv is read back by Python's csv module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/mutagen.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
using Strings = std::vector<std::string>;

// An ID3v2.3 COMM frame: ISO-8859-1, language "eng", no description.
Bytes CommFrame(const std::string& text) {
    Bytes data = Concat(Bytes{0}, ToBytes("eng"));
    data.push_back(0);
    data = Concat(data, ToBytes(text));
    const uint32_t n = static_cast<uint32_t>(data.size());
    Bytes frame = Concat(ToBytes("COMM"), Bytes{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8),
                                                uint8_t(n), 0, 0});
    return Concat(frame, data);
}

Strings splitCrLf(const std::string& text) {
    Strings out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
}

class CliExportCsv : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        a = put("a.mp3", std::nullopt,
                Concat(Id3v2TextFrame("TIT2", "Say \"Hi\", then go"), CommFrame(kComment)));
        b = put("b.mp3", std::nullopt, Id3v2TextFrame("TIT2", "Plain"));
    }
    const std::string kComment = "line one\r\nline two\tafter a tab\nend";
    std::string a, b;
};

TEST_F(CliExportCsv, TabDelimitedKeepsOneLinePerFile) {
    ProcessResult r = run({"export", "--list", "v2", "--columns", "0,1,5", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(splitCrLf(r.out),
              (Strings{"\"FileName\"\t\"Title\"\t\"Comment\"",
                       "\"a.mp3\"\t\"Say \"Hi\", then go\"\t\"line one  line two after a tab end\"",
                       "\"b.mp3\"\t\"Plain\"\t\"\""}));
}

TEST_F(CliExportCsv, PythonReadsOneRecordPerFile) {
    if (!MutagenAvailable()) // the same Debian interpreter; its csv module is what is used
        GTEST_SKIP() << "no python3";
    const std::string out = dir.file("list.csv");
    ProcessResult r =
        run({"export", "--csv", "--list", "v2", "--columns", "0,1,5,8", "--output", out, music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = run({"export", "--csv", "--list", "v2", "--columns", "0,1,5,8", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFileText(out), r.out); // stdout and file hold the same text

    // Each record printed as its fields, joined by '|', as hex of the UTF-8 bytes.
    ProcessResult py = RunPython("import csv, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    for row in csv.reader(f, strict=True):\n"
                                 "        print('|'.join(row).encode('utf-8').hex())\n",
                                 {out});
    ASSERT_EQ(py.exitStatus, 0) << py.err;
    Strings records;
    size_t start = 0;
    while (start < py.out.size()) {
        size_t end = py.out.find('\n', start);
        const std::string hex = py.out.substr(start, end - start);
        std::string text;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        records.push_back(text);
        start = end == std::string::npos ? py.out.size() : end + 1;
    }
    EXPECT_EQ(records,
              (Strings{"FileName|Title|Comment|FilePath",
                       "a.mp3|Say \"Hi\", then go|" + kComment + "|" + a, "b.mp3|Plain||" + b}));
}

} // namespace
} // namespace tavrin
