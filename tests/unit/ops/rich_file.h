// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixtures shared by the end-to-end tests of the changing commands: a file with every kind of
// tag, the files of a folder tree, and the table of the changing commands.
#include <filesystem>
#include <map>

#include "unit/ops/ops_fixtures.h"

namespace tavrin::test {

// A file with every kind of tag: an ID3v2.3 tag with texts, lyrics and a picture (and
// padding), stray bytes before the first frame, Lyrics3 and an ID3v1.1 trailer whose padding
// holds stray bytes.
inline Bytes RichFile(const std::string& title, const std::string& artist) {
    Bytes frames = Text23("TIT2", title);
    Put(frames, Text23("TPE1", artist));
    Put(frames, Text23("TALB", "first album"));
    Put(frames, LangText23("COMM", "eng", "", "a comment"));
    Put(frames, LangText23("USLT", "eng", "", "old words"));
    Put(frames, Apic23(3, "image/png", "", Bytes(40, 7)));
    Bytes b = Id3v2Tag(3, frames, 32);
    Put(b, Bytes{0, 0, 0, 0, 0});
    Put(b, FixtureAudio());
    Put(b, Lyrics3v2("appended words"));
    Bytes v1 = Id3v1Trailer(
        {.title = "v1 title", .artist = "v1 artist", .album = "v1 album", .track = 5, .genre = 17});
    v1[3 + 9] = 'x'; // a stray byte after the title's end
    Put(b, v1);
    return b;
}

// Every file (its bytes) and every folder under `root`, by path relative to it.
inline std::map<std::string, Bytes> Tree(const std::string& root) {
    std::map<std::string, Bytes> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(e.path(), root).string();
        if (e.is_directory())
            out[rel + "/"] = {};
        else
            out[rel] = ReadFileBytes(e.path().string());
    }
    return out;
}

struct CommandCase {
    const char* name;
    std::vector<std::string> args; // "MUSIC" and "COVER" stand for the paths
};

// Every changing command of tavrin-cli, with options that change the files of the fixtures.
inline const std::vector<CommandCase>& ChangingCommands() {
    static const std::vector<CommandCase> cases = {
        {"write v1", {"write", "--list", "v1", "--title", "T", "--artist", "A", "MUSIC"}},
        {"mass tagging v2",
         {"write", "--list", "v2", "--artist", "New", "--album", "Al", "--year", "1999", "--track",
          "3/9", "--genre", "Jazz", "--comment", "c\td", "--title", "", "MUSIC"}},
        {"tag from name v2",
         {"tag-from-name", "--list", "v2", "--format", "<Artist> - <Title>", "MUSIC"}},
        {"tag from folders v1",
         {"tag-from-name", "--list", "v1", "--dir-format", "<Current Folder>/<Album>/", "MUSIC"}},
        {"rename", {"rename", "--list", "v1", "--format", "<Artist> - <Title>", "MUSIC"}},
        {"rename and move",
         {"rename", "--list", "v2", "--format", "<Title>", "--dir-format",
          "<Current Folder>/<Artist>/<Album>/", "MUSIC"}},
        {"case v1", {"case", "--list", "v1", "MUSIC"}},
        {"case v2", {"case", "--list", "v2", "MUSIC"}},
        {"clean names", {"clean-names", "MUSIC"}},
        {"copy to v2", {"copy", "--to", "v2", "MUSIC"}},
        {"copy to v1", {"copy", "--to", "v1", "--fields", "title,artist,track", "MUSIC"}},
        {"sync", {"sync", "MUSIC"}},
        {"remove v1", {"remove", "--what", "v1", "MUSIC"}},
        {"remove v2", {"remove", "--what", "v2", "MUSIC"}},
        {"remove lyrics", {"remove", "--what", "lyrics", "MUSIC"}},
        {"remove pictures", {"remove", "--what", "pictures", "MUSIC"}},
        {"remove non-id3", {"remove", "--what", "non-id3", "MUSIC"}},
        {"clean v1", {"clean-v1", "MUSIC"}},
        {"picture",
         {"picture", "--image", "COVER", "--type", "4", "--description", "back", "MUSIC"}},
        {"lyrics", {"lyrics", "--text", "new\nwords", "MUSIC"}},
        {"convert to 2.4", {"convert", "--to", "2.4", "MUSIC"}},
    };
    return cases;
}

} // namespace tavrin::test
