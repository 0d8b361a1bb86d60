// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Export Playlist: the selected rows of a list, in list order, as an extended M3U playlist in
// UTF-8 (.m3u8):
//   #EXTM3U
//   #EXTINF:<seconds>,<Artist> - <Title>
//   <path>
// The seconds are the Length column's (-1 when unknown); the text is "Artist - Title", one of
// them alone when the other is empty, the file name without ".mp3" when both are. Paths are
// absolute, or relative to the playlist's folder when asked. Lines end with LF.
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"

namespace tavrin {

// The playlist text. `playlistPath` is where it will be written (the folder relative paths
// start from). Throws FileError::refused naming a file whose path holds a line break (a
// playlist line cannot hold it).
std::string PlaylistText(const TrackCatalogue& cat, ListId list, const std::vector<int>& rows,
                         const std::string& playlistPath, bool relative);

// Writes the playlist to `path` in one step (a temporary file beside it, synced, renamed over
// it). A symbolic link, a folder or another kind of file at `path` is refused (FileError),
// never written through. Throws FileError.
void WritePlaylist(const std::string& path, const std::string& text);

} // namespace tavrin
