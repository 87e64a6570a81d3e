// Loads a plug-in binary as a host does and finds its exported names. One
// source file per system implements it (LoadLibrary or dlopen).
#pragma once

#include <string>

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // False with lastError() set when the file cannot be loaded.
    bool open(const std::string& path);
    // Null when the name is not exported.
    void* symbol(const char* name) const;
    const std::string& lastError() const { return error; }

private:
    void* handle = nullptr;
    std::string error;
};
