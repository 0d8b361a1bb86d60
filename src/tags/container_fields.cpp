// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/container_fields.h"

namespace tavrin {

namespace {

using F = TagField;
using S = FieldShape;

constexpr FieldKeys kVorbis[] = {
    {F::title, {"TITLE"}, {}, S::text},
    {F::artist, {"ARTIST"}, {}, S::text},
    {F::album, {"ALBUM"}, {}, S::text},
    {F::year, {"DATE", "YEAR"}, {}, S::text},
    {F::comment, {"COMMENT", "DESCRIPTION"}, {}, S::text},
    {F::genre, {"GENRE"}, {}, S::text},
    {F::track, {"TRACKNUMBER"}, {"TRACKTOTAL", "TOTALTRACKS"}, S::text},
    {F::albumArtist, {"ALBUMARTIST", "ALBUM ARTIST"}, {}, S::text},
    {F::disc, {"DISCNUMBER"}, {"DISCTOTAL", "TOTALDISCS"}, S::text},
    {F::composer, {"COMPOSER"}, {}, S::text},
    {F::bpm, {"BPM"}, {}, S::text},
    {F::publisher, {"ORGANIZATION", "LABEL", "PUBLISHER"}, {}, S::text},
    {F::originalArtist, {"ORIGINALARTIST"}, {}, S::text},
    {F::copyright, {"COPYRIGHT"}, {}, S::text},
    {F::encodedBy, {"ENCODEDBY", "ENCODED-BY"}, {}, S::text},
    {F::url, {"WEBSITE", "URL"}, {}, S::text},
};

constexpr FieldKeys kMp4[] = {
    {F::title, {"\251nam"}, {}, S::text},
    {F::artist, {"\251ART"}, {}, S::text},
    {F::album, {"\251alb"}, {}, S::text},
    {F::year, {"\251day"}, {}, S::text},
    {F::comment, {"\251cmt"}, {}, S::text},
    {F::genre, {"\251gen"}, {}, S::text}, // a numeric "gnre" is read as its name by TagLib
    {F::track, {"trkn"}, {}, S::pair},
    {F::albumArtist, {"aART"}, {}, S::text},
    {F::disc, {"disk"}, {}, S::pair},
    {F::composer, {"\251wrt"}, {}, S::text},
    {F::bpm, {"tmpo"}, {}, S::number},
    {F::publisher, {"----:com.apple.iTunes:LABEL", "----:com.apple.iTunes:publisher"}, {}, S::text},
    {F::originalArtist, {"----:com.apple.iTunes:ORIGINALARTIST"}, {}, S::text},
    {F::copyright, {"cprt"}, {}, S::text},
    {F::encodedBy, {"\251enc"}, {}, S::text},
    {F::url, {"----:com.apple.iTunes:URL"}, {}, S::text},
};

} // namespace

std::span<const FieldKeys> VorbisFieldKeys() {
    return kVorbis;
}
std::span<const FieldKeys> Mp4FieldKeys() {
    return kMp4;
}

} // namespace tavrin
