#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include "HostSystem.h"

namespace {

const wchar_t kHostClass[] = L"TarvikHabitsHost";
const wchar_t kFrameClass[] = L"TarvikGuiFrame";

class Win32HostWindow final : public HostWindow {
public:
    explicit Win32HostWindow(std::string& error) {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = kHostClass;
        RegisterClassW(&c);  // fails harmlessly when already registered
        window = CreateWindowExW(0, kHostClass, L"Tarvik habits", WS_POPUP | WS_VISIBLE, 0, 0, 748, 398,
                                 nullptr, nullptr, c.hInstance, nullptr);
        if (!window) error = "no top-level window, GetLastError " + std::to_string(GetLastError());
    }
    ~Win32HostWindow() override { destroy(); }
    bool ok() const { return window != nullptr; }

    void* handle() const override { return window; }
    void destroy() override {
        if (window) DestroyWindow(window);
        window = nullptr;
        pump();
    }
    void pump() override {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    int pluginWindows() const override {
        int count = 0;
        for (HWND w = window ? FindWindowExW(window, nullptr, kFrameClass, nullptr) : nullptr; w;
             w = FindWindowExW(window, w, kFrameClass, nullptr))
            ++count;
        return count;
    }

private:
    HWND window = nullptr;
};

}  // namespace

const char* hostWindowApi() { return "win32"; }

bool hostHasWindows() { return true; }

std::unique_ptr<HostWindow> openHostWindow(std::string& error) {
    auto window = std::make_unique<Win32HostWindow>(error);
    if (!window->ok()) return nullptr;
    return window;
}

long residentKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
}
