// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/lame_fixture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tavrin::test {

namespace {

void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

uint16_t crc16Reflected(const uint8_t* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace

Bytes ToneWav(int seconds, int sampleRate, int channels) {
    const uint32_t frames = static_cast<uint32_t>(seconds * sampleRate);
    const uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
    Bytes b = ToBytes("RIFF");
    put32(b, 36 + dataBytes);
    Bytes fmt = ToBytes("WAVEfmt ");
    b.insert(b.end(), fmt.begin(), fmt.end());
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<unsigned>(channels));
    put32(b, static_cast<uint32_t>(sampleRate));
    put32(b, static_cast<uint32_t>(sampleRate * channels * 2));
    put16(b, static_cast<unsigned>(channels * 2));
    put16(b, 16);
    Bytes data = ToBytes("data");
    b.insert(b.end(), data.begin(), data.end());
    put32(b, dataBytes);
    uint32_t rnd = 12345;
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const int part = static_cast<int>(t * 4) % 4; // a quarter second each
        for (int c = 0; c < channels; ++c) {
            rnd = rnd * 1103515245u + 12345u;
            const double noise = (static_cast<int>((rnd >> 16) & 0x7FFF) - 16384) / 16384.0;
            double v = 0;
            if (part == 0)
                v = 0.5 * std::sin(2 * M_PI * (440 + 110 * c) * t);
            else if (part == 1)
                v = 0.4 * noise;
            else if (part == 2)
                v = 0.3 * std::sin(2 * M_PI * 3000 * t) + 0.2 * noise;
            put16(b, static_cast<unsigned>(static_cast<int16_t>(v * 32000)) & 0xFFFF);
        }
    }
    return b;
}

Bytes LameEncode(const std::vector<std::string>& options, int seconds, int sampleRate,
                 int channels) {
    static std::map<std::string, Bytes> cache;
    static TempDir dir;
    std::string key =
        std::to_string(seconds) + "/" + std::to_string(sampleRate) + "/" + std::to_string(channels);
    for (const std::string& o : options)
        key += " " + o;
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    const std::string wav = dir.file("tone-" + std::to_string(cache.size()) + ".wav");
    const std::string mp3 = dir.file("tone-" + std::to_string(cache.size()) + ".mp3");
    WriteFileBytes(wav, ToneWav(seconds, sampleRate, channels));
    std::vector<std::string> argv{"lame", "--quiet"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(wav);
    argv.push_back(mp3);
    const ProcessResult r = RunProcess(argv);
    if (r.exitStatus != 0)
        throw std::runtime_error("lame failed: " + r.err);
    return cache[key] = ReadFileBytes(mp3);
}

std::vector<size_t> LayerThreeFrameOffsets(const Bytes& mp3, size_t start) {
    static const int v1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int v2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int rates1[3] = {44100, 48000, 32000};
    std::vector<size_t> out;
    size_t pos = start;
    while (pos + 4 <= mp3.size() && mp3[pos] == 0xFF && (mp3[pos + 1] & 0xE6) == 0xE2) {
        const bool mpeg1 = (mp3[pos + 1] & 0x08) != 0;
        const int br = (mpeg1 ? v1 : v2)[mp3[pos + 2] >> 4];
        const int sri = (mp3[pos + 2] >> 2) & 3;
        if (br == 0 || sri == 3)
            break;
        const int sr = mpeg1 ? rates1[sri] : rates1[sri] / 2;
        const int len = (mpeg1 ? 144 : 72) * br * 1000 / sr + ((mp3[pos + 2] >> 1) & 1);
        if (pos + static_cast<size_t>(len) > mp3.size())
            break;
        out.push_back(pos);
        pos += static_cast<size_t>(len);
    }
    return out;
}

long XingTagOffset(const Bytes& mp3, size_t frameStart) {
    for (size_t off : {size_t(36), size_t(21), size_t(13), size_t(38), size_t(23), size_t(15)}) {
        const size_t at = frameStart + off;
        if (at + 4 <= mp3.size() &&
            (std::memcmp(&mp3[at], "Xing", 4) == 0 || std::memcmp(&mp3[at], "Info", 4) == 0))
            return static_cast<long>(at);
    }
    return -1;
}

void FixLameTagCrc(Bytes& mp3, size_t frameStart) {
    const long xing = XingTagOffset(mp3, frameStart);
    if (xing < 0)
        throw std::runtime_error("no Xing/Info tag");
    // LAME writes every field (frames, bytes, TOC, quality): its tag follows 120 bytes on.
    const size_t lame = static_cast<size_t>(xing) + 120;
    const size_t crcAt = lame + 34;
    const uint16_t crc = crc16Reflected(&mp3[frameStart], crcAt - frameStart);
    mp3[crcAt] = static_cast<uint8_t>(crc >> 8);
    mp3[crcAt + 1] = static_cast<uint8_t>(crc & 0xFF);
}

Bytes InsertedAt(const Bytes& mp3, size_t at, const Bytes& what) {
    Bytes out(mp3.begin(), mp3.begin() + static_cast<long>(at));
    out.insert(out.end(), what.begin(), what.end());
    out.insert(out.end(), mp3.begin() + static_cast<long>(at), mp3.end());
    return out;
}

std::string Sha256Hex(const std::string& path) {
    const ProcessResult r = RunProcess({"sha256sum", path});
    if (r.exitStatus != 0)
        throw std::runtime_error("sha256sum failed: " + r.err);
    return r.out.substr(0, 64);
}

} // namespace tavrin::test
