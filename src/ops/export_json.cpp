// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/export_json.h"

#include <algorithm>
#include <cstdio>

#include "mpeg/mpeg_audio_info.h"

namespace tavrin {

namespace {

// The length in milliseconds the Length column shows in seconds; -1 without a frame header.
long long lengthMs(const MpegFields& numbers) {
    const CMpegAudioInfo info(numbers);
    const int kbps = info.Bitrate();
    if (numbers.headerPosition < 0 || kbps <= 0)
        return -1;
    return (numbers.fileSize - numbers.headerPosition) * 8 / kbps; // bits per ms = kbps
}

// The length of the UTF-8 sequence starting at text[i], 0 when it is no valid sequence.
size_t utf8Length(const std::string& text, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
    if (n == 2 && c < 0xC2)
        return 0; // overlong
    if (n == 3) {
        const unsigned cp = ((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
            return 0;
    }
    if (n == 4) {
        const unsigned cp = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) |
                            ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu);
        if (cp < 0x10000 || cp > 0x10FFFF)
            return 0;
    }
    return n;
}

void appendNumber(std::string& out, long long value) {
    if (value < 0)
        out += "null";
    else
        out += std::to_string(value);
}

void appendValue(std::string& out, const TrackCatalogue& cat, ListId list, int row, int column) {
    const MpegFields& mp = cat.mpeg[size_t(cat.indexOfRow(list, row))];
    if (mp.codec != AudioCodec::mpeg) {
        // Another container: its reader's numbers; the MPEG-only items have none.
        switch (column) {
        case colFileSize:
            out += std::to_string(mp.fileSize);
            return;
        case colLength:
            appendNumber(out, mp.sampleRate > 0 ? static_cast<long long>(mp.lengthMs) : -1);
            return;
        case colBitrate:
            appendNumber(out, mp.bitrate > 0 ? static_cast<long long>(mp.bitrate) : -1);
            out += ",\"vbr\":false";
            return;
        case colFrequency:
            appendNumber(out, mp.sampleRate > 0 ? static_cast<long long>(mp.sampleRate) : -1);
            return;
        case colHeaderPosition:
        case colFrames:
            out += "null";
            return;
        case colCrc:
        case colCopyright:
        case colOriginal:
            out += "false";
            return;
        default:
            out += JsonString(cat.cellText(list, row, column));
            return;
        }
    }
    const bool found = mp.headerPosition >= 0;
    switch (column) {
    case colFileSize:
        out += std::to_string(mp.fileSize);
        return;
    case colHeaderPosition:
        appendNumber(out, found ? mp.headerPosition : -1);
        return;
    case colLength:
        appendNumber(out, lengthMs(mp));
        return;
    case colBitrate:
        appendNumber(out, found ? MpegNumber(mp, MpegItem::bitrate) : -1);
        out += ",\"vbr\":";
        out += found && mp.xingFound ? "true" : "false";
        return;
    case colFrequency:
        appendNumber(out, found ? CMpegAudioInfo(mp).SampleRate() : -1);
        return;
    case colFrames:
        appendNumber(out, found ? MpegNumber(mp, MpegItem::frames) : -1);
        return;
    case colCrc:
        out += found && CMpegAudioInfo(mp).Protected() ? "true" : "false";
        return;
    case colCopyright:
        out += found && CMpegAudioInfo(mp).Copyright() ? "true" : "false";
        return;
    case colOriginal:
        out += found && CMpegAudioInfo(mp).Original() ? "true" : "false";
        return;
    default:
        out += JsonString(cat.cellText(list, row, column));
    }
}

constexpr size_t kJsonChunk = 64 * 1024;

} // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
            }
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t n = utf8Length(text, i); n > 0) {
            out.append(text, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD"; // U+FFFD for a byte that starts no UTF-8 sequence
            ++i;
        }
    }
    out += '"';
    return out;
}

std::string JsonKeyOfColumn(const TrackCatalogue& cat, ListId list, int column) {
    switch (column) {
    case colFileSize:
        return "size_bytes";
    case colLength:
        return "length_ms";
    case colBitrate:
        return "bitrate_kbps";
    case colFrequency:
        return "sample_rate_hz";
    default:
        break;
    }
    const std::string& name = cat.columnName(list, column);
    std::string key;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z',
                   digit = c >= '0' && c <= '9';
        if (!lower && !upper && !digit) {
            if (!key.empty() && key.back() != '_')
                key += '_';
            continue;
        }
        // A capital after a small letter starts a word ("FileName" -> "file_name"); a run of
        // capitals stays one word ("MPEGVersion" -> "mpeg_version", "CRC" -> "crc").
        if (upper && !key.empty() && key.back() != '_') {
            const char prev = name[i - 1];
            const bool prevLower = (prev >= 'a' && prev <= 'z') || (prev >= '0' && prev <= '9');
            const bool nextLower = i + 1 < name.size() && name[i + 1] >= 'a' && name[i + 1] <= 'z';
            const bool prevUpper = prev >= 'A' && prev <= 'Z';
            if (prevLower || (prevUpper && nextLower))
                key += '_';
        }
        key += upper ? static_cast<char>(c - 'A' + 'a') : c;
    }
    while (!key.empty() && key.back() == '_')
        key.pop_back();
    return key;
}

void WriteJsonExport(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                     const std::vector<int>& selectedRows, const ExportSink& sink) {
    std::vector<int> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int r) { return r < 0 || r >= cat.rowCount(list); }),
               rows.end());
    std::vector<std::string> keys;
    for (int column : columns)
        keys.push_back(JsonString(JsonKeyOfColumn(cat, list, column)));
    const std::string listName = list == ListId::v1 ? "\"v1\"" : "\"v2\"";
    std::string chunk = "[\n";
    for (size_t k = 0; k < rows.size(); ++k) {
        const int row = rows[k];
        chunk += "{\"list\":" + listName + ",\"path\":";
        chunk += JsonString(cat.refs[size_t(cat.indexOfRow(list, row))].path);
        for (size_t c = 0; c < columns.size(); ++c) {
            chunk += ',';
            chunk += keys[c];
            chunk += ':';
            appendValue(chunk, cat, list, row, columns[c]);
        }
        chunk += k + 1 < rows.size() ? "},\n" : "}\n";
        if (chunk.size() >= kJsonChunk) {
            sink(chunk.data(), chunk.size());
            chunk.clear();
        }
    }
    chunk += "]\n";
    sink(chunk.data(), chunk.size());
}

} // namespace tavrin
