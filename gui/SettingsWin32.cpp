// The settings file on Windows: %APPDATA%\Tarvik\settings.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "Zoom.h"

namespace VSTGUI {
namespace zoomsetting {

namespace {
std::wstring settingsDirectory() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return L"";
    return std::wstring(buffer, n) + L"\\Tarvik";
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return "";
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
    return out;
}
}  // namespace

std::string settingsPath() {
    const std::wstring dir = settingsDirectory();
    return dir.empty() ? "" : utf8(dir + L"\\settings");
}

bool readSettings(std::string& text) {
    const std::wstring dir = settingsDirectory();
    if (dir.empty()) return false;
    return readAndClose(_wfopen((dir + L"\\settings").c_str(), L"rb"), text);
}

bool writeSettings(const std::string& text) {
    const std::wstring dir = settingsDirectory();
    if (dir.empty()) return false;
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring path = dir + L"\\settings",
                       temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    bool ok = writeAndClose(_wfopen(temp.c_str(), L"wb"), text);
    if (ok) ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

}  // namespace zoomsetting
}  // namespace VSTGUI
