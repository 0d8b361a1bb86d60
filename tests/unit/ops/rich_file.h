#pragma once
// A fixture shared by the end-to-end tests of the changing commands.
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
    Bytes v1 = Id3v1Trailer({.title = "v1 title", .artist = "v1 artist", .album = "v1 album",
                             .track = 5, .genre = 17});
    v1[3 + 9] = 'x'; // a stray byte after the title's end
    Put(b, v1);
    return b;
}

} // namespace tavrin::test
