// The floor of a folder load: walks the folder tree (depth first, readdir order, like the
// scan) and for every *.mp3 file does open + one 64 KiB read at the start + one 128-byte read
// at the end + close, nothing else. Prints the number of files and the bytes read.
//   floor_probe FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

long long files = 0;
long long bytes = 0;
char head[64 * 1024];
char tail[128];

void probe(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n > 0)
        bytes += n;
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size >= 128) {
        n = ::pread(fd, tail, sizeof tail, size - 128);
        if (n > 0)
            bytes += n;
    }
    ::close(fd);
    ++files;
}

void walk(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        std::string path = folder + "/" + name;
        if (e->d_type == DT_DIR) {
            walk(path);
        } else {
            size_t len = std::strlen(name);
            if (len >= 4 && strcasecmp(name + len - 4, ".mp3") == 0)
                probe(path);
        }
    }
    ::closedir(d);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor_probe FOLDER\n");
        return 2;
    }
    walk(argv[1]);
    std::printf("%lld files, %lld bytes read\n", files, bytes);
    return 0;
}
