// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tavrin-cli test over a folder "music" of generated MP3 files, with its own settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/mp3_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavrin::test {

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = dir.file("setup.ini");
        WriteFileText(settings, "[Preferences]\n");
        music = std::filesystem::canonical(dir.mkdir("music")).string();
    }
    // An MP3 file at music/`name` (folders created): a few frames, an optional ID3v2.3 tag of
    // `v2Frames` and an optional ID3v1.1 trailer. Returns its full path.
    std::string put(const std::string& name, const std::optional<Id3v1Spec>& v1,
                    const Bytes& v2Frames = {}) {
        std::string path = music + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Mp3Builder b;
        if (!v2Frames.empty())
            b.raw(Id3v2Tag(3, v2Frames, 32));
        b.frames(FrameSpec{}, 4);
        if (v1)
            b.id3v1(*v1);
        b.writeTo(path);
        return path;
    }
    // An MP3 file at music/`name` (folders created) holding exactly `bytes`.
    std::string put(const std::string& name, const Bytes& bytes) {
        std::string path = music + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileBytes(path, bytes);
        return path;
    }
    // music/`name`.
    std::string file(const std::string& name) const { return music + "/" + name; }
    // tavrin-cli --settings <setup.ini> args..., run in `workingDir` (empty: ours).
    ProcessResult run(std::vector<std::string> args, const std::string& workingDir = {}) {
        std::vector<std::string> argv{TavrinCliPath(), "--settings", settings};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.workingDir = workingDir;
        return RunProcess(argv, options);
    }

    TempDir dir;
    std::string settings;
    std::string music; // its real path
};

} // namespace tavrin::test
