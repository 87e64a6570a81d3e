// The application's saved state: the plug-in's bank chunk in a small
// container that says whose it is and whether it arrived whole.
//
//   offset  size  field
//   0       8     "TRVKSTAT"
//   8       4     format version, 1
//   12      4     plug-in unique id
//   16      4     chunk bytes (n)
//   20      4     CRC-32 of the chunk (the zip polynomial)
//   24      n     the chunk as effGetChunk (bank) gave it
// Integers little-endian. Main thread only; so are the file helpers below,
// which --load and --save share with the state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Options.h"

namespace app {

constexpr uint32_t kStateVersion = 1;
constexpr size_t kStateHeaderSize = 24;
constexpr size_t kMaxStateChunk = 16u << 20;  // bytes; far beyond any bank of ours

struct StateLoad {
    enum class Result { loaded, missing, bad } result = Result::missing;
    std::vector<unsigned char> chunk;  // when loaded
    std::string reason;                // when bad: why, in a few words
};

std::vector<unsigned char> encodeState(uint32_t pluginId, const std::vector<unsigned char>& chunk);
// Checks the container; the chunk itself is the plug-in's to judge.
StateLoad decodeState(uint32_t pluginId, const std::vector<unsigned char>& bytes);

// Reads the file at `path`; missing when there is none (nor its folder).
StateLoad readStateFile(const std::string& path, uint32_t pluginId);
// Writes beside the file and renames over it, so the file is always either
// the old state or the new one. False with `error` set on failure.
bool writeStateFile(const std::string& path, uint32_t pluginId, const std::vector<unsigned char>& chunk,
                    std::string& error);
// The same discipline for any file: written beside it and renamed over it.
bool replaceFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);
// Whether replaceFile() can be expected to succeed: the folder exists and
// may be written, and the name is free or a regular file's (not a folder,
// device or FIFO, which the rename would replace). False with `error` set.
bool canReplace(const std::string& path, std::string& error);
// The whole file, at most maxBytes. False with a one-line `error` naming it.
bool readFile(const std::string& path, size_t maxBytes, std::vector<unsigned char>& bytes,
              std::string& error);
// Renames a file that cannot be used to path + ".bad", or ".bad.2", ".bad.3"
// and on when those are taken: never over an earlier one. The name it got,
// or empty with `error` set.
std::string setAside(const std::string& path, std::string& error);
constexpr int kMaxSetAside = 100;

// False with a one-line `error` when `path` names something other than a
// regular file (a folder, a device, a FIFO, or a link to one): such a path
// is refused untouched. A link to a regular file becomes the file's own path.
bool checkStatePath(std::string& path, std::string& error);
// Creates the state's folder when it is missing; false with `error` (the
// folder and why) when the state cannot be saved there.
bool prepareStateFolder(const std::string& path, std::string& error);

// Keeps a second instance off a state file: an advisory lock on path + ".lock"
// for the life of the object, released also when the process is killed.
class StateLock {
public:
    enum class Taken { held, busy, unavailable };  // unavailable: no lock file can be made there
    StateLock() = default;
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    Taken take(const std::string& path);

private:
    int fd = -1;
};

// Removes the temporaries path + ".tmp<pid>" an instance that was killed
// while saving left behind; call it holding the state's lock.
void removeTemporaries(const std::string& path);

// $XDG_CONFIG_HOME/tarvik/state, else ~/.config/tarvik/state, for the default
// client name; other names get state-NAME beside it (characters other than
// letters, digits, '-', '_' and '.' as '_'). Empty when neither variable is set.
std::string defaultStatePath(const std::string& clientName = kDefaultClientName);

uint32_t crc32(const unsigned char* data, size_t size);

}  // namespace app
