// SPDX-License-Identifier: GPL-3.0-or-later
// Replays every input the fuzz targets were seeded with or found (fuzz/seeds, fuzz/regressions)
// through the same harness, so a crash or hang once found stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../../fuzz/fuzz_harness.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// The source tree comes from the build: __FILE__ may be relative when a compiler cache rewrites
// paths.
const fs::path kFuzzDir = fs::path(TAVRIN_SOURCE_DIR) / "fuzz";

using Harness = void (*)(const uint8_t*, size_t);

struct Target {
    const char* name;
    Harness run;
};

TEST(FuzzRegressions, KeptInputsRunCleanly) {
    const Target targets[] = {{"id3v1", &fuzz::Id3v1},         {"appended", &fuzz::Appended},
                              {"mpeg", &fuzz::Mpeg},           {"id3v2", &fuzz::Id3v2File},
                              {"id3v2diff", &fuzz::Id3v2Diff}, {"replace", &fuzz::Replace}};
    int replayed = 0;
    for (const char* kind : {"seeds", "regressions"}) {
        for (const Target& t : targets) {
            fs::path folder = kFuzzDir / kind / t.name;
            if (!fs::is_directory(folder))
                continue;
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (!entry.is_regular_file())
                    continue;
                SCOPED_TRACE(entry.path().string());
                std::ifstream in(entry.path(), std::ios::binary);
                std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
                t.run(data.data(), data.size()); // a hang here ends in the test's timeout
                ++replayed;
            }
        }
    }
    EXPECT_GT(replayed, 0) << "no inputs found under " << kFuzzDir;
}

} // namespace
} // namespace tavrin
