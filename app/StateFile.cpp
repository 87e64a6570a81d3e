#include "StateFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

constexpr char kMagic[8] = {'T', 'R', 'V', 'K', 'S', 'T', 'A', 'T'};

void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t get32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

StateLoad bad(const char* reason) {
    StateLoad load;
    load.result = StateLoad::Result::bad;
    load.reason = reason;
    return load;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p; the state folder is the user's own.
bool makeDirectories(const std::string& dir) {
    struct stat info {};
    if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::string parent = directoryOf(dir);
    if (parent != dir && !makeDirectories(parent)) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Stands for "not a regular file" beside the errno values readWhole() gives.
constexpr int kNotRegular = -1;

// "a folder", "a FIFO", ...: what a path names that is not a regular file.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// False with `error` set to errno, EFBIG past maxBytes or kNotRegular. Never
// blocks: a FIFO or a device is opened without waiting and then refused.
bool readWhole(const std::string& path, size_t maxBytes, std::vector<unsigned char>& bytes, int& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = kNotRegular;
        close(fd);
        return false;
    }
    bytes.clear();
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > maxBytes) {
            error = EFBIG;
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

uint32_t crc32(const unsigned char* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<unsigned char> encodeState(uint32_t pluginId, const std::vector<unsigned char>& chunk) {
    std::vector<unsigned char> out(kMagic, kMagic + sizeof kMagic);
    put32(out, kStateVersion);
    put32(out, pluginId);
    put32(out, static_cast<uint32_t>(chunk.size()));
    put32(out, crc32(chunk.data(), chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

StateLoad decodeState(uint32_t pluginId, const std::vector<unsigned char>& bytes) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return bad("is not a Tarvik state file");
    if (bytes.size() < kStateHeaderSize) return bad("is cut short");
    const unsigned char* p = bytes.data();
    if (get32(p + 8) != kStateVersion) return bad("was written by another version of Tarvik");
    if (get32(p + 12) != pluginId) return bad("holds the state of another plug-in");
    const uint32_t size = get32(p + 16);
    if (size == 0 || size > kMaxStateChunk) return bad("is damaged");
    if (bytes.size() - kStateHeaderSize < size) return bad("is cut short");
    if (bytes.size() - kStateHeaderSize > size) return bad("is damaged");
    if (crc32(p + kStateHeaderSize, size) != get32(p + 20)) return bad("is damaged");
    StateLoad load;
    load.result = StateLoad::Result::loaded;
    load.chunk.assign(bytes.begin() + kStateHeaderSize, bytes.end());
    return load;
}

StateLoad readStateFile(const std::string& path, uint32_t pluginId) {
    std::vector<unsigned char> bytes;
    int error = 0;
    if (!readWhole(path, kStateHeaderSize + kMaxStateChunk, bytes, error)) {
        if (error == ENOENT || error == ENOTDIR) return StateLoad{};  // no file there
        if (error == kNotRegular) return bad("is not a regular file");
        return error == EFBIG ? bad("is far too large") : bad(std::strerror(error));
    }
    return decodeState(pluginId, bytes);
}

bool readFile(const std::string& path, size_t maxBytes, std::vector<unsigned char>& bytes,
              std::string& error) {
    int number = 0;
    if (readWhole(path, maxBytes, bytes, number)) return true;
    if (number == EFBIG)
        error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
    else if (number == kNotRegular)
        error = "cannot read " + path + ": it is not a regular file";
    else
        error = "cannot read " + path + ": " + std::strerror(number);
    return false;
}

bool writeStateFile(const std::string& path, uint32_t pluginId, const std::vector<unsigned char>& chunk,
                    std::string& error) {
    const std::string dir = directoryOf(path);
    if (!makeDirectories(dir)) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    return replaceFile(path, encodeState(pluginId, chunk), error);
}

bool replaceFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = writeAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dirFd = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

bool canReplace(const std::string& path, std::string& error) {
    struct stat info {};
    // Saving renames over the name: a device or a FIFO there would be replaced, not written to.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = "cannot save to " + path + ": it is " + kindOf(info.st_mode);
        return false;
    }
    if (access(directoryOf(path).c_str(), W_OK | X_OK) != 0) {
        error = "cannot save to " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string setAside(const std::string& path, std::string& error) {
    for (int n = 1; n <= kMaxSetAside; ++n) {
        const std::string aside = path + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
        // Without replacing: an earlier damaged state stays as it was.
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) break;
        // A file system without the flag: a hard link fails on an existing name too.
        if (link(path.c_str(), aside.c_str()) == 0) {
            if (unlink(path.c_str()) == 0) return aside;
            const int failure = errno;
            unlink(aside.c_str());
            errno = failure;
            break;
        }
        if (errno != EEXIST) break;
    }
    error = errno == EEXIST ? "too many damaged states kept already" : std::strerror(errno);
    return {};
}

bool checkStatePath(std::string& path, std::string& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return true;  // nothing there yet, or reported when saving
    if (!S_ISREG(info.st_mode)) {
        struct stat link {};
        const bool linked = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        error = "the state file " + path + " is " + (linked ? "a link to " : "") + kindOf(info.st_mode) +
                "; give --state the name of a file";
        return false;
    }
    // Saving replaces the file by renaming; through a link it replaces the file the link names.
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) path = resolved;
    return true;
}

bool prepareStateFolder(const std::string& path, std::string& error) {
    const std::string dir = directoryOf(path);
    if (!makeDirectories(dir)) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

StateLock::~StateLock() {
    if (fd >= 0) close(fd);
}

StateLock::Taken StateLock::take(const std::string& path) {
    const int lockFd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0) return Taken::unavailable;
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(lockFd);
        return busy ? Taken::busy : Taken::unavailable;
    }
    if (fd >= 0) close(fd);
    fd = lockFd;
    return Taken::held;
}

void removeTemporaries(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = directoryOf(path);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) continue;
        unlinkat(dirfd(folder), name.c_str(), 0);
    }
    closedir(folder);
}

std::string defaultStatePath(const std::string& clientName) {
    std::string file = "state";
    if (clientName != kDefaultClientName) {
        file += '-';
        for (const char c : clientName) {
            const bool plain =
                std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
            file += plain ? c : '_';
        }
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/tarvik/" + file;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/tarvik/" + file;
    return {};
}

}  // namespace app
