// A settings folder of the test program's own (XDG_CONFIG_HOME), so a user's
// saved zoom never reaches a test; removed when the program ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// The path lives in a static buffer: the exit handler that removes the folder
// runs after the program's static strings are gone.
inline std::string ownSettingsHome(const char* prefix) {
    static char path[256];
    if (path[0] != '\0') return path;
    std::snprintf(path, sizeof path, "/tmp/%s-XXXXXX", prefix);
    if (mkdtemp(path) == nullptr) {
        std::perror("tarvik tests: no settings folder of their own");
        std::abort();
    }
    setenv("XDG_CONFIG_HOME", path, 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
    return path;
}

}  // namespace testsupport
