// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace tavrin::test {

namespace {

std::string makeTempFolder(const std::string& parent) {
    std::string pattern = parent + "/tavrin-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp needs a writable, zero-terminated buffer, as it puts the chosen name over the X
    // characters.
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("cannot create a temporary folder in " + parent + ": " +
                                 std::strerror(errno));
    return buf.data();
}

std::string defaultParent() {
    // An empty TMPDIR counts as unset.
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Removes everything in the folder open as `fd` through descriptors (a tree deeper than
// PATH_MAX cannot be removed by path), giving folders back their permissions on the way.
void removeContentsAt(int fd) {
    DIR* d = ::fdopendir(::dup(fd));
    if (!d)
        return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ::fchmodat(fd, name.c_str(), 0700, 0);
            const int sub =
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                removeContentsAt(sub);
                ::close(sub);
            }
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
}

} // namespace

TempDir::TempDir() : path_(makeTempFolder(defaultParent())) {}

TempDir::TempDir(const std::string& parent) : path_(makeTempFolder(parent)) {}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) {
        // A test may have taken permissions away: give them back and try again.
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code ignored;
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    if (ec) {
        // A tree deeper than PATH_MAX: removed through descriptors.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            removeContentsAt(fd);
            ::close(fd);
        }
        ::rmdir(path_.c_str());
    }
}

std::string TempDir::file(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::string TempDir::mkdir(std::string_view name) const {
    std::string p = file(name);
    // A folder that already exists is no error.
    fs::create_directories(p);
    return p;
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
    return ToString(ReadFileBytes(path));
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    // Closing flushes the buffered bytes, so the check below also catches a write that fails only
    // at this point.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, std::string_view text) {
    WriteFileBytes(path, ToBytes(text));
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes results comparable; it goes by byte value,
    // "B" before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::string MakeFolderChain(const std::string& root, const std::vector<std::string>& names,
                            const std::function<void(int level, int fd)>& fill) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + root + ": " + std::strerror(errno));
    std::string path = root;
    int level = 0;
    for (const std::string& name : names) {
        if (::mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST) {
            const int err = errno;
            ::close(fd);
            throw std::runtime_error("cannot make " + name + ": " + std::strerror(err));
        }
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int err = errno;
        ::close(fd);
        if (sub < 0)
            throw std::runtime_error("cannot open " + name + ": " + std::strerror(err));
        fd = sub;
        path += "/" + name;
        if (fill)
            fill(++level, fd);
    }
    ::close(fd);
    return path;
}

void WriteFileAt(int dirFd, const std::string& name, const Bytes& bytes) {
    const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + name + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + name);
        }
        done += size_t(n);
    }
    ::close(fd);
}

Bytes ReadFileAt(int dirFd, const std::string& name) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot read " + name + ": " + std::strerror(errno));
    Bytes out;
    uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return out;
}

} // namespace tavrin::test
