// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <string_view>

#include "tags/container.h"

namespace tavrin {

namespace {

bool startsWith(const uint8_t* p, size_t n, size_t at, std::string_view magic) {
    return n >= at + magic.size() && std::equal(magic.begin(), magic.end(), p + at,
                                                [](char a, uint8_t b) { return uint8_t(a) == b; });
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The extension of `path` (after its last dot, in the last name), lower-cased; "" when none.
std::string extensionOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), lower);
    return ext;
}

} // namespace

const char* ContainerName(ContainerKind kind) {
    switch (kind) {
    case ContainerKind::mp3:
        return "MP3";
    case ContainerKind::flac:
        return "FLAC";
    case ContainerKind::oggVorbis:
        return "Ogg Vorbis";
    case ContainerKind::opus:
        return "Opus";
    case ContainerKind::mp4:
        return "MP4";
    case ContainerKind::wav:
        return "WAV";
    case ContainerKind::aiff:
        return "AIFF";
    }
    return "MP3";
}

ContentKind ContainerOfBytes(const uint8_t* p, size_t n) {
    ContentKind c;
    auto is = [&](ContainerKind kind) {
        c.known = true;
        c.kind = kind;
        return c;
    };
    auto other = [&] {
        c.otherAudio = true;
        return c;
    };
    if (startsWith(p, n, 0, "fLaC"))
        return is(ContainerKind::flac);
    if (startsWith(p, n, 0, "OggS")) {
        // The first packet of the first page: the stream's identification header.
        if (n < 27)
            return other();
        const size_t packet = 27 + size_t(p[26]);
        if (startsWith(p, n, packet, "\x01vorbis"))
            return is(ContainerKind::oggVorbis);
        if (startsWith(p, n, packet, "OpusHead"))
            return is(ContainerKind::opus);
        return other(); // Ogg FLAC, Speex, Theora, ...
    }
    if (startsWith(p, n, 4, "ftyp"))
        return is(ContainerKind::mp4);
    if (startsWith(p, n, 0, "RIFF"))
        return startsWith(p, n, 8, "WAVE") ? is(ContainerKind::wav) : other();
    if (startsWith(p, n, 0, "FORM"))
        return startsWith(p, n, 8, "AIFF") || startsWith(p, n, 8, "AIFC") ? is(ContainerKind::aiff)
                                                                          : other();
    static constexpr std::string_view kOtherAudio[] = {
        "RIFX",
        "RF64",
        "MAC ",
        "wvpk",
        "TTA1",
        "MPCK",
        "MP+",
        "\x30\x26\xB2\x75\x8E\x66\xCF\x11", // ASF (WMA)
    };
    for (std::string_view magic : kOtherAudio)
        if (startsWith(p, n, 0, magic))
            return other();
    return c;
}

bool ContainerOfName(std::string_view path, ContainerKind& kind) {
    struct Ext {
        std::string_view ext;
        ContainerKind kind;
    };
    static constexpr Ext kNames[] = {
        {"mp3", ContainerKind::mp3},       {"flac", ContainerKind::flac},
        {"ogg", ContainerKind::oggVorbis}, {"oga", ContainerKind::oggVorbis},
        {"opus", ContainerKind::opus},     {"m4a", ContainerKind::mp4},
        {"mp4", ContainerKind::mp4},       {"wav", ContainerKind::wav},
        {"aif", ContainerKind::aiff},      {"aiff", ContainerKind::aiff},
    };
    const std::string ext = extensionOf(path);
    for (const Ext& e : kNames)
        if (ext == e.ext) {
            kind = e.kind;
            return true;
        }
    return false;
}

bool NameFitsContent(std::string_view path, ContainerKind named, ContainerKind content) {
    if (named == content)
        return true;
    // .ogg and .oga name either Ogg stream; .opus names Opus only.
    const std::string ext = extensionOf(path);
    return named == ContainerKind::oggVorbis && content == ContainerKind::opus &&
           (ext == "ogg" || ext == "oga");
}

bool IsListedName(std::string_view path, bool mp3Only) {
    ContainerKind kind;
    return ContainerOfName(path, kind) && (kind == ContainerKind::mp3 || !mp3Only);
}

std::string MisnamedReason(ContainerKind named, const ContentKind& content) {
    const std::string name = ContainerName(named);
    if (content.known)
        return "The name says " + name + " but the file holds " + ContainerName(content.kind) +
               "; it is not read";
    // "an MP4", "an Opus", "a FLAC"
    const std::string article =
        std::string_view("AEIOUM").find(name[0]) != std::string_view::npos ? "Not an " : "Not a ";
    if (content.otherAudio)
        return article + name + " file: it holds audio of another format";
    return article + name + " file: no " + name + " signature found";
}

std::string NotWrittenYetReason(ContainerKind kind) {
    return std::string("Tags of ") + ContainerName(kind) + " files are not written yet";
}

} // namespace tavrin
