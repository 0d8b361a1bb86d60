// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of a folder load: walks the folder tree (depth first, readdir order, like the
// scan) and for every *.mp3 file does open + one 64 KiB read at the start + one 128-byte read
// at the end + close, nothing else. Prints the number of files and the bytes read.
//   floor_probe [--threads N] FOLDER
// With --threads N (N > 1) the walk lists the files first and N threads probe them, taking 16
// at a time, as a load on N cores does.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<long long> files{0};
std::atomic<long long> bytes{0};
std::vector<std::string>* listed = nullptr; // --threads: the walk's files, probed afterwards

void probe(const std::string& path) {
    thread_local char head[64 * 1024];
    thread_local char tail[128];
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    long long got = 0;
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n > 0)
        got += n;
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size >= 128) {
        n = ::pread(fd, tail, sizeof tail, size - 128);
        if (n > 0)
            got += n;
    }
    ::close(fd);
    bytes.fetch_add(got, std::memory_order_relaxed);
    files.fetch_add(1, std::memory_order_relaxed);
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
            if (len >= 4 && strcasecmp(name + len - 4, ".mp3") == 0) {
                if (listed)
                    listed->push_back(std::move(path));
                else
                    probe(path);
            }
        }
    }
    ::closedir(d);
}

} // namespace

int main(int argc, char** argv) {
    int threads = 1;
    if (argc == 4 && std::strcmp(argv[1], "--threads") == 0) {
        threads = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 2 || threads < 1) {
        std::fprintf(stderr, "usage: floor_probe [--threads N] FOLDER\n");
        return 2;
    }
    if (threads == 1) {
        walk(argv[1]);
    } else {
        std::vector<std::string> paths;
        listed = &paths;
        walk(argv[1]);
        std::atomic<size_t> next{0};
        auto run = [&] {
            for (;;) {
                const size_t begin = next.fetch_add(16);
                if (begin >= paths.size())
                    return;
                for (size_t i = begin; i < paths.size() && i < begin + 16; ++i)
                    probe(paths[i]);
            }
        };
        std::vector<std::thread> others;
        for (int t = 1; t < threads; ++t)
            others.emplace_back(run);
        run();
        for (std::thread& t : others)
            t.join();
    }
    std::printf("%lld files, %lld bytes read\n", files.load(), bytes.load());
    return 0;
}
