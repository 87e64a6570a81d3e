// The editor in a real Win32 window: a top-level parent window of the host's,
// the plug-in's child window inside it, input posted as window messages and
// pictures read back from the windows' device contexts.
#include <windows.h>

#include <cstdio>
#include <string>

#include "EditorScript.h"

namespace {

const wchar_t kParentClass[] = L"TarvikTestHost";
const wchar_t kFrameClass[] = L"TarvikGuiFrame";
const wchar_t kPopupClass[] = L"TarvikGuiPopup";

LPARAM point(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// An area of the device context of w (null: the screen) as 0x00RRGGBB
// pixels, through a top-down DIB section.
bool captureArea(HWND w, int left, int top, int width, int height, Picture& picture) {
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC source = GetDC(w);
    HDC memory = CreateCompatibleDC(source);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = source && memory && section;
    if (ok) {
        HGDIOBJ previous = SelectObject(memory, section);
        ok = BitBlt(memory, 0, 0, width, height, source, left, top, SRCCOPY) != 0;
        GdiFlush();
        if (ok) {
            const auto* p = static_cast<const uint32_t*>(bits);
            picture.width = width;
            picture.height = height;
            picture.pixels.assign(p, p + static_cast<size_t>(width) * height);
            for (uint32_t& v : picture.pixels) v &= 0xFFFFFF;
        }
        SelectObject(memory, previous);
    }
    if (section) DeleteObject(section);
    if (memory) DeleteDC(memory);
    if (source) ReleaseDC(w, source);
    return ok;
}

// The client area of w as its device context holds it.
bool captureWindow(HWND w, Picture& picture) {
    RECT client;
    if (!w || !IsWindowVisible(w) || !GetClientRect(w, &client)) return false;
    return captureArea(w, 0, 0, client.right, client.bottom, picture);
}

// The client area of w as the screen shows it.
bool captureScreen(HWND w, Picture& picture) {
    RECT client;
    POINT origin{0, 0};
    if (!w || !GetClientRect(w, &client) || !ClientToScreen(w, &origin)) return false;
    return captureArea(nullptr, origin.x, origin.y, client.right, client.bottom, picture);
}

class Win32EditorWindow final : public EditorWindow {
public:
    Win32EditorWindow(const Instance& plugin, std::string& error) : plugin(plugin) {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        c.lpszClassName = kParentClass;
        RegisterClassW(&c);
        // The pointer stays off the window, so no real mouse moves mix in.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        ERect* rect = nullptr;
        if (plugin.dispatch(effEditGetRect, 0, 0, &rect) != 1 || !rect) {
            error = "no editor rectangle";
            return;
        }
        const int width = rect->right - rect->left, height = rect->bottom - rect->top;
        parent = CreateWindowExW(0, kParentClass, L"Tarvik", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                 nullptr, nullptr, c.hInstance, nullptr);
        if (!parent) {
            error =
                "no top-level window (is there a display?), GetLastError " + std::to_string(GetLastError());
            return;
        }
        if (plugin.dispatch(effEditOpen, 0, 0, parent) != 1) {
            error = "effEditOpen failed";
            return;
        }
        opened = true;
        editor = FindWindowExW(parent, nullptr, kFrameClass, nullptr);
        RECT client{};
        if (!editor || !GetClientRect(editor, &client) || client.right != width || client.bottom != height ||
            GetParent(editor) != parent)
            error = "the editor made no " + std::to_string(width) + " x " + std::to_string(height) +
                    " child window of the host's";
    }
    ~Win32EditorWindow() override {
        if (opened) plugin.dispatch(effEditClose);
        if (parent) DestroyWindow(parent);
        run(20);
    }
    bool ok() const { return editor != nullptr; }

    void run(int milliseconds) override {
        const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
        do {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            plugin.dispatch(effEditIdle);
            Sleep(5);
        } while (static_cast<LONG>(GetTickCount() - end) < 0);
    }
    void press(int x, int y) override {
        PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, point(x, y));
        run(20);
    }
    void move(int x, int y) override {
        PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, point(x, y));
        run(20);
    }
    void release(int x, int y) override {
        PostMessageW(editor, WM_LBUTTONUP, 0, point(x, y));
        run(20);
    }
    void wheel(int x, int y, int notches) override {
        POINT screen{x, y};
        ClientToScreen(editor, &screen);
        PostMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notches * WHEEL_DELTA)),
                     point(screen.x, screen.y));
        run(20);
    }
    // The window's device context, which must agree with what the screen
    // (wine: the X server) shows there.
    void loseMouse() override {
        ReleaseCapture();
        run(20);
    }
    bool capture(Picture& picture) override {
        Picture screen;
        if (!captureWindow(editor, picture) || !captureScreen(editor, screen)) return false;
        if (screen.pixels == picture.pixels) return true;
        std::fprintf(stderr, "tarvik-wintest: the screen does not show the window's pixels\n");
        return false;
    }

    // The popup's levels are top-level windows of their own, above the
    // host's, made in order: innermost false gives the first.
    HWND popup(bool innermost) const {
        HWND found = nullptr;
        for (HWND w = FindWindowExW(nullptr, nullptr, kPopupClass, nullptr); w;
             w = FindWindowExW(nullptr, w, kPopupClass, nullptr))
            if (IsWindowVisible(w) && GetAncestor(w, GA_PARENT) == GetDesktopWindow()) {
                // Top of the z order first; each new level shows above the last.
                if (innermost) return w;
                found = w;
            }
        return found;
    }
    bool capturePopup(Picture& picture) override { return captureWindow(popup(false), picture); }
    void pressInPopup(int x, int y) override {
        PostMessageW(popup(true), WM_LBUTTONDOWN, MK_LBUTTON, point(x, y));
        run(20);
    }

private:
    const Instance& plugin;
    HWND parent = nullptr;
    HWND editor = nullptr;
    bool opened = false;
};

}  // namespace

std::unique_ptr<EditorWindow> openEditorWindow(const Instance& plugin, std::string& error) {
    auto window = std::make_unique<Win32EditorWindow>(plugin, error);
    if (!window->ok()) return nullptr;
    return window;
}

// The Windows host always loads the DLL; there is no built-in plug-in.
AEffect* VSTCALLBACK builtInPlugin(audioMasterCallback) { return nullptr; }
