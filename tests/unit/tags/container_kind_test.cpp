// SPDX-License-Identifier: GPL-3.0-or-later
// The kind of a file by its first bytes and by its name, and the audio texts of the other
// containers' records (codec, channels; nothing made up for a file that could not be read).
#include <gtest/gtest.h>

#include <string>

#include "mpeg/mpeg_audio_info.h"
#include "tags/container.h"

namespace tavrin {
namespace {

std::string OggPage(const std::string& packet) {
    std::string page = "OggS";
    page += std::string(22, '\0');
    page += '\x01'; // one segment
    page += static_cast<char>(packet.size());
    return page + packet;
}

TEST(ContainerKind, TheFirstBytesSayTheContainer) {
    const struct {
        const char* what;
        std::string bytes;
        bool known;
        bool otherAudio;
        ContainerKind kind;
    } cases[] = {
        {"FLAC", "fLaC\0\0\0\x22", true, false, ContainerKind::flac},
        {"Ogg Vorbis", OggPage("\x01vorbis\0\0\0\0"), true, false, ContainerKind::oggVorbis},
        {"Opus", OggPage("OpusHead\x01\x02"), true, false, ContainerKind::opus},
        {"Ogg FLAC",
         OggPage("\x7f"
                 "FLAC\x01\x00"),
         false, true, ContainerKind::mp3},
        {"Ogg cut in its header", "OggS\0\0", false, true, ContainerKind::mp3},
        {"MP4",
         std::string("\0\0\0\x20"
                     "ftypM4A ",
                     12),
         true, false, ContainerKind::mp4},
        {"WAV", std::string("RIFF\0\0\0\0WAVEfmt ", 16), true, false, ContainerKind::wav},
        {"AVI", std::string("RIFF\0\0\0\0AVI LIST", 16), false, true, ContainerKind::mp3},
        {"AIFF", std::string("FORM\0\0\0\0AIFFCOMM", 16), true, false, ContainerKind::aiff},
        {"AIFC", std::string("FORM\0\0\0\0AIFCFVER", 16), true, false, ContainerKind::aiff},
        {"IFF 8SVX",
         std::string("FORM\0\0\0\x08"
                     "8SVX",
                     12),
         false, true, ContainerKind::mp3},
        {"RF64", std::string("RF64\xff\xff\xff\xffWAVE", 12), false, true, ContainerKind::mp3},
        {"MPEG frame", "\xff\xfb\x90\x00", false, false, ContainerKind::mp3},
        {"text", "hello world", false, false, ContainerKind::mp3},
        {"a signature cut short", "fLa", false, false, ContainerKind::mp3},
        {"nothing", "", false, false, ContainerKind::mp3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ContentKind k =
            ContainerOfBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(k.known, c.known);
        EXPECT_EQ(k.otherAudio, c.otherAudio);
        if (c.known)
            EXPECT_EQ(k.kind, c.kind);
    }
}

TEST(ContainerKind, TheNameSaysTheKindAndWhichContentItMayHold) {
    const struct {
        const char* path;
        bool listed;
        ContainerKind named;
    } names[] = {
        {"/m/a.mp3", true, ContainerKind::mp3},       {"/m/A.MP3", true, ContainerKind::mp3},
        {"/m/.mp3", true, ContainerKind::mp3},        {"/m/a.FLAC", true, ContainerKind::flac},
        {"/m/a.ogg", true, ContainerKind::oggVorbis}, {"/m/a.oga", true, ContainerKind::oggVorbis},
        {"/m/a.Opus", true, ContainerKind::opus},     {"/m/a.m4a", true, ContainerKind::mp4},
        {"/m/a.mp4", true, ContainerKind::mp4},       {"/m/a.wav", true, ContainerKind::wav},
        {"/m/a.aif", true, ContainerKind::aiff},      {"/m/a.AIFF", true, ContainerKind::aiff},
        {"/m/a.flac.txt", false, ContainerKind::mp3}, {"/m/flac", false, ContainerKind::mp3},
        {"/m.flac/a", false, ContainerKind::mp3},     {"/m/a.aac", false, ContainerKind::mp3},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.path);
        ContainerKind kind = ContainerKind::mp3;
        EXPECT_EQ(ContainerOfName(n.path, kind), n.listed);
        EXPECT_EQ(IsListedName(n.path, false), n.listed);
        EXPECT_EQ(IsListedName(n.path, true), n.listed && kind == ContainerKind::mp3);
        if (n.listed)
            EXPECT_EQ(kind, n.named);
    }
    // Opus may be named .ogg or .oga; Vorbis never .opus; a kind fits itself only.
    EXPECT_TRUE(NameFitsContent("a.ogg", ContainerKind::oggVorbis, ContainerKind::opus));
    EXPECT_TRUE(NameFitsContent("a.oga", ContainerKind::oggVorbis, ContainerKind::opus));
    EXPECT_FALSE(NameFitsContent("a.opus", ContainerKind::opus, ContainerKind::oggVorbis));
    EXPECT_FALSE(NameFitsContent("a.m4a", ContainerKind::mp4, ContainerKind::mp3));
    EXPECT_FALSE(NameFitsContent("a.wav", ContainerKind::wav, ContainerKind::aiff));

    EXPECT_EQ(MisnamedReason(ContainerKind::mp4, {true, false, ContainerKind::mp3}),
              "The name says MP4 but the file holds MP3; it is not read");
    EXPECT_EQ(MisnamedReason(ContainerKind::flac, {}), "Not a FLAC file: no FLAC signature found");
    EXPECT_EQ(MisnamedReason(ContainerKind::aiff, {false, true, ContainerKind::mp3}),
              "Not an AIFF file: it holds audio of another format");
    EXPECT_EQ(NotWrittenYetReason(ContainerKind::oggVorbis),
              "Tags of Ogg Vorbis files are not written yet");
}

TEST(ContainerKind, TheAudioTextsOfAnotherContainer) {
    MpegFields f;
    f.fileSize = 1234567;
    f.codec = AudioCodec::pcm;
    f.bitsPerSample = 24;
    f.channels = 6;
    f.sampleRate = 96000;
    f.bitrate = 13824;
    f.lengthMs = 3 * 60 * 1000 + 25 * 1000 + 999; // shown to the second, not rounded up
    EXPECT_EQ(MpegText(f, MpegItem::version), "PCM 24-bit");
    EXPECT_EQ(MpegText(f, MpegItem::mode), "6 channels");
    EXPECT_EQ(MpegText(f, MpegItem::frequency), "96000 Hz");
    EXPECT_EQ(MpegText(f, MpegItem::bitrate), "13824 kbps");
    EXPECT_EQ(MpegText(f, MpegItem::length), "03:25");
    EXPECT_EQ(MpegText(f, MpegItem::fileSize), "1,234,567 bytes");
    EXPECT_EQ(MpegNumber(f, MpegItem::bitrate), 13824);
    for (MpegItem item : {MpegItem::headerPosition, MpegItem::frames, MpegItem::crc,
                          MpegItem::copyright, MpegItem::original, MpegItem::emphasis})
        EXPECT_EQ(MpegText(f, item), "") << int(item);
    f.channels = 1;
    EXPECT_EQ(MpegText(f, MpegItem::mode), "Mono");
    f.channels = 2;
    EXPECT_EQ(MpegText(f, MpegItem::mode), "Stereo");
    const struct {
        AudioCodec codec;
        const char* text;
    } codecs[] = {{AudioCodec::flac, "FLAC"}, {AudioCodec::vorbis, "Vorbis"},
                  {AudioCodec::opus, "Opus"}, {AudioCodec::aacLc, "AAC LC"},
                  {AudioCodec::alac, "ALAC"}, {AudioCodec::other, "Unknown"}};
    for (const auto& c : codecs) {
        f.codec = c.codec;
        EXPECT_EQ(MpegText(f, MpegItem::version), c.text);
    }
    // A file whose audio could not be read shows its size and nothing made up.
    f.codec = AudioCodec::unread;
    for (MpegItem item : {MpegItem::version, MpegItem::length, MpegItem::bitrate,
                          MpegItem::frequency, MpegItem::mode})
        EXPECT_EQ(MpegText(f, item), "") << int(item);
    EXPECT_EQ(MpegText(f, MpegItem::invalid), "Yes");
}

} // namespace
} // namespace tavrin
