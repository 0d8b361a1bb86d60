// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/playlist.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/temp_file.h"

namespace tavrin {

namespace {

// "mm:ss" or "hh:mm:ss" as seconds; -1 for another text.
long long lengthSeconds(const std::string& text) {
    long long total = 0;
    int parts = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t colon = text.find(':', pos);
        std::string part =
            text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        if (part.empty() || part.size() > 6 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        total = total * 60 + std::stoll(part);
        ++parts;
        if (colon == std::string::npos)
            break;
        pos = colon + 1;
    }
    return parts >= 2 && parts <= 3 ? total : -1;
}

std::string oneLine(std::string text) {
    // Tag text may hold line breaks, and one inside an #EXTINF line would split the entry.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// The real form of a folder (the playlist's, a file's) so that relative paths are made
// between real folders; a folder that cannot be resolved stays as it is.
std::string realFolder(const std::string& folder) {
    // realpath allocates the result, so it is copied and then freed here.
    if (char* real = ::realpath(folder.empty() ? "/" : folder.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    return folder;
}

} // namespace

std::string PlaylistText(const TrackCatalogue& cat, ListId list, const std::vector<int>& rows,
                         const std::string& playlistPath, bool relative) {
    namespace fs = std::filesystem;
    const fs::path base = realFolder(ParentFolder(fs::absolute(playlistPath).string()));
    std::string text = "#EXTM3U\n";
    for (int row : rows) {
        const FileRef& ref = cat.refs[size_t(cat.indexOfRow(list, row))];
        if (ref.path.find_first_of("\r\n") != std::string::npos)
            throw FileError::refused("a playlist cannot hold a path with a line break", ref.path);
        const std::string artist = cat.cellText(list, row, colArtist);
        const std::string title = cat.cellText(list, row, colTitle);
        std::string shown =
            !artist.empty() && !title.empty() ? artist + " - " + title : artist + title;
        if (shown.empty()) {
            shown = ref.name;
            if (shown.size() > 4 && shown[shown.size() - 4] == '.')
                shown.resize(shown.size() - 4);
        }
        std::string path = ref.path;
        if (relative) {
            const fs::path file = fs::path(realFolder(ParentFolder(ref.path))) / ref.name;
            const fs::path rel = file.lexically_relative(base);
            if (!rel.empty())
                path = rel.string();
        }
        text += "#EXTINF:" + std::to_string(lengthSeconds(cat.cellText(list, row, colLength))) +
                "," + oneLine(shown) + "\n" + path + "\n";
    }
    return text;
}

void WritePlaylist(const std::string& path, const std::string& text) {
    struct stat st {};
    // lstat looks at the link itself, where stat would report its target and the link would go
    // unnoticed. ENOENT is the normal case of a new playlist.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            throw FileError::refused("is a symbolic link; name the playlist file itself", path);
        if (!S_ISREG(st.st_mode))
            throw FileError(causeInvalidFile, S_ISDIR(st.st_mode) ? EISDIR : 0, path);
    } else if (errno != ENOENT) {
        throw FileError::fromErrno(errno, path);
    }
    AtomicReplace(path, [&](int fd) { WriteAllAt(fd, text.data(), text.size(), 0, path); });
}

} // namespace tavrin
