// Win32 backend: a child window of the host's HWND showing the back buffer
// through a DIB section; popups are top-level windows drawn with the kit's
// software drawing. Messages arrive through the host's message loop; the
// host's idle calls, and a timer for hosts that call idle rarely, drive the
// editor's redraws. User-interface thread only.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "CFrame.h"
#include "CPopupMenu.h"
#include "Platform.h"
#include "Zoom.h"

namespace VSTGUI {

namespace {

const wchar_t kFrameClass[] = L"TarvikGuiFrame";
const wchar_t kPopupClass[] = L"TarvikGuiPopup";
constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kIdleTimerMs = 50;

HINSTANCE moduleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
    return module;
}

// A 32-bit top-down DIB section of one window's size: the kit's 0x00RRGGBB
// pixels are its BGRX bytes, so areas are copied row by row and blitted.
class Surface {
public:
    Surface(CCoord width, CCoord height) : width(width), height(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // rows top down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dc && section) previous = SelectObject(dc, section);
    }
    ~Surface() {
        if (dc && previous) SelectObject(dc, previous);
        if (section) DeleteObject(section);
        if (dc) DeleteDC(dc);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Shows area (window pixels) of pixels, a context of this surface's size.
    void show(HDC target, const CDrawContext& pixels, const CRect& area) {
        CRect r = area.intersected(CRect(0, 0, width, height));
        if (r.isEmpty() || !bits || pixels.getWidth() != width || pixels.getHeight() != height) return;
        auto* to = static_cast<uint32_t*>(bits);
        const uint32_t* from = pixels.getPixels();
        for (CCoord y = r.top; y < r.bottom; ++y)
            std::memcpy(to + static_cast<size_t>(y) * width + r.left,
                        from + static_cast<size_t>(y) * width + r.left,
                        static_cast<size_t>(r.width()) * sizeof(uint32_t));
        GdiFlush();  // the section's bits are read by GDI from here on
        BitBlt(target, r.left, r.top, r.width(), r.height(), dc, r.left, r.top, SRCCOPY);
    }

private:
    CCoord width, height;
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;
};

CRect toRect(const RECT& r) { return CRect(r.left, r.top, r.right, r.bottom); }

int32_t modifiers() {
    int32_t flags = 0;
    if (GetKeyState(VK_SHIFT) < 0) flags |= kShift;
    if (GetKeyState(VK_CONTROL) < 0) flags |= kControl;
    if (GetKeyState(VK_MENU) < 0) flags |= kAlt;
    return flags;
}

// Button and modifier state from a mouse message's wParam.
int32_t heldButtons(WPARAM wParam) {
    int32_t flags = 0;
    if (wParam & MK_LBUTTON) flags |= kLButton;
    if (wParam & MK_MBUTTON) flags |= kMButton;
    if (wParam & MK_RBUTTON) flags |= kRButton;
    if (wParam & MK_SHIFT) flags |= kShift;
    if (wParam & MK_CONTROL) flags |= kControl;
    if (GetKeyState(VK_MENU) < 0) flags |= kAlt;
    return flags;
}

struct PopupWindow {
    HWND window = nullptr;
    CRect rect;        // frame coordinates (units)
    CCoord width = 0;  // pixels
    CCoord height = 0;
    POINT origin{};  // on the screen, moved to fit the monitor
    std::unique_ptr<CDrawContext> pixels;
    std::unique_ptr<Surface> surface;
};

class Win32Frame final : public PlatformFrame {
public:
    Win32Frame(CFrame* frame, HWND parent) : frame(frame) {
        if (!parent) return;
        registerClasses();
        const CRect size = frame->getPixelSize();
        surface = std::make_unique<Surface>(size.width(), size.height());
        window = CreateWindowExW(0, kFrameClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                 size.width(), size.height(), parent, nullptr, moduleInstance(), this);
        if (window) SetTimer(window, kIdleTimer, kIdleTimerMs, nullptr);
    }

    ~Win32Frame() override {
        closePopupWindows(0);
        if (window) {
            KillTimer(window, kIdleTimer);
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
    }

    bool hasWindow() const override { return window != nullptr; }
    void pumpEvents() override {}

    // Drawn at once; inside WM_PAINT the area joins the region being painted.
    void present(const CRect& units) override {
        if (!window) return;
        const CRect area = frame->toPixels(units);
        if (painting) {
            RECT r{area.left, area.top, area.right, area.bottom};
            InvalidateRect(window, &r, FALSE);
            return;
        }
        if (HDC dc = GetDC(window)) {
            surface->show(dc, frame->getBackBuffer(), area);
            ReleaseDC(window, dc);
        }
    }

    void resized() override {
        if (!window) return;
        const CRect size = frame->getPixelSize();
        surface = std::make_unique<Surface>(size.width(), size.height());
        SetWindowPos(window, nullptr, 0, 0, size.width(), size.height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(window, nullptr, FALSE);
    }

    void popupChanged() override {
        if (!window || changing) return;
        changing = true;
        CPopupMenu* popup = frame->getOpenPopup();
        int levels = popup ? popup->getLevelCount() : 0;
        closePopupWindows(unchangedPopupLevels(popup, popups));
        for (int i = 0; i < levels; ++i) {
            const CRect& r = popup->getLevel(i).rect;
            if (i >= static_cast<int>(popups.size())) popups.push_back(openPopupWindow(r));
            PopupWindow& p = popups[static_cast<size_t>(i)];
            popup->drawLevel(i, *p.pixels);
            if (HDC dc = GetDC(p.window)) {
                p.surface->show(dc, *p.pixels, CRect(0, 0, p.width, p.height));
                ReleaseDC(p.window, dc);
            }
        }
        if (levels > 0 && GetCapture() != popups[0].window)
            SetCapture(popups[0].window);  // a press outside dismisses
        changing = false;
    }

private:
    static void registerClasses() {
        static bool done = false;
        if (done) return;
        done = true;
        WNDCLASSW c{};
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = frameProc;
        c.hInstance = moduleInstance();
        c.hCursor = LoadCursor(nullptr, IDC_ARROW);
        c.lpszClassName = kFrameClass;
        RegisterClassW(&c);
        c.style = CS_DROPSHADOW;
        c.lpfnWndProc = popupProc;
        c.lpszClassName = kPopupClass;
        RegisterClassW(&c);
    }

    PopupWindow openPopupWindow(const CRect& rect) {
        PopupWindow p;
        p.rect = rect;
        const int zoom = frame->getZoom();
        p.width = toPixels(rect.width(), zoom);
        p.height = toPixels(rect.height(), zoom);
        p.pixels = std::make_unique<CDrawContext>(p.width, p.height, zoom);
        p.surface = std::make_unique<Surface>(p.width, p.height);
        p.origin = POINT{toPixels(rect.left, zoom), toPixels(rect.top, zoom)};
        ClientToScreen(window, &p.origin);
        // Like a native menu, kept inside the monitor's work area.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
            const RECT& work = monitor.rcWork;
            p.origin.x = std::max<LONG>(work.left, std::min<LONG>(p.origin.x, work.right - p.width));
            p.origin.y = std::max<LONG>(work.top, std::min<LONG>(p.origin.y, work.bottom - p.height));
        }
        // Owned by the host's top-level window: it stays above it and goes with it.
        p.window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, L"",
                                   WS_POPUP, p.origin.x, p.origin.y, p.width, p.height,
                                   GetAncestor(window, GA_ROOT), nullptr, moduleInstance(), this);
        ShowWindow(p.window, SW_SHOWNOACTIVATE);
        return p;
    }

    void closePopupWindows(int keep) {
        while (static_cast<int>(popups.size()) > keep) {
            HWND w = popups.back().window;
            popups.pop_back();
            if (GetCapture() == w) ReleaseCapture();
            DestroyWindow(w);
        }
    }

    const PopupWindow* popupOf(HWND w) const {
        for (const PopupWindow& p : popups)
            if (p.window == w) return &p;
        return nullptr;
    }

    // Frame coordinates of a point in the frame window's client space.
    CPoint toFrame(LPARAM lParam) const {
        return frame->toFrame(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    }

    // Frame coordinates of a point in w's client space that lies on one of
    // the popup's windows, each of which may have been moved to fit the
    // screen; false for a point beside them all.
    bool popupPoint(HWND w, LPARAM lParam, CPoint& where) const {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(w, &pt);
        for (auto p = popups.rbegin(); p != popups.rend(); ++p) {
            const LONG x = pt.x - p->origin.x, y = pt.y - p->origin.y;
            if (x >= 0 && y >= 0 && x < p->width && y < p->height) {
                const int zoom = frame->getZoom();
                where = CPoint(p->rect.left + toUnits(x, zoom), p->rect.top + toUnits(y, zoom));
                return true;
            }
        }
        return false;
    }

    // Popup messages: while a popup is open its first window holds the
    // capture, so presses anywhere arrive here.
    LRESULT popupMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(w, &ps);
                const PopupWindow* p = popupOf(w);
                if (p) p->surface->show(dc, *p->pixels, toRect(ps.rcPaint));
                EndPaint(w, &ps);
                return 0;
            }
            case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
            case WM_MOUSEMOVE: {
                CPoint where;
                if (popupPoint(w, lParam, where)) frame->popupMouseMoved(where);
                return 0;
            }
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN: {
                // A press beside the popup closes it, as a native menu does.
                CPoint where;
                if (popupPoint(w, lParam, where))
                    frame->popupMouseDown(where);
                else
                    frame->dismissPopup();
                return 0;
            }
            case WM_CAPTURECHANGED:
                // Another window took the mouse: the popup goes.
                if (!changing && frame->getOpenPopup() && !popupOf(reinterpret_cast<HWND>(lParam)))
                    frame->dismissPopup();
                return 0;
            default: return DefWindowProcW(w, message, wParam, lParam);
        }
    }

    LRESULT frameMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_PAINT: {
                // Pending requests first, so the paint shows the latest state.
                painting = true;
                frame->paint();
                painting = false;
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(w, &ps);
                surface->show(dc, frame->getBackBuffer(), toRect(ps.rcPaint));
                EndPaint(w, &ps);
                return 0;
            }
            case WM_ERASEBKGND: return 1;
            case WM_TIMER:
                if (wParam == kIdleTimer && frame->getListener()) frame->getListener()->idleTick();
                return 0;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONDBLCLK: {
                int32_t buttons = heldButtons(wParam);
                if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK)
                    buttons |= kDoubleClick;
                SetFocus(w);  // the wheel goes to the focus window
                lastPoint = toFrame(lParam);
                pressed = true;
                SetCapture(w);
                CPoint where = lastPoint;
                frame->onMouseDown(where, buttons);
                return 0;
            }
            case WM_KEYDOWN:
                if (wParam == VK_ESCAPE && frame->onKeyDown(kEscapeKey)) return 0;
                return DefWindowProcW(w, message, wParam, lParam);
            case WM_MOUSEMOVE: {
                lastPoint = toFrame(lParam);
                CPoint where = lastPoint;
                frame->onMouseMoved(where, heldButtons(wParam));
                return 0;
            }
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_MBUTTONUP: {
                int32_t flag = message == WM_LBUTTONUP   ? kLButton
                               : message == WM_RBUTTONUP ? kRButton
                                                         : kMButton;
                CPoint where = toFrame(lParam);
                if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
                    pressed = false;  // first: releasing the capture is no lost press
                    if (GetCapture() == w) ReleaseCapture();
                }
                frame->onMouseUp(where, flag | modifiers());
                return 0;
            }
            case WM_CAPTURECHANGED:
                // The mouse was taken mid-press (another window, a popup of
                // another program): end the gesture where it was, so no knob
                // drag or key stays held. Our own popups take it on purpose.
                if (pressed) {
                    pressed = false;
                    CPoint where = lastPoint;
                    if (!popupOf(reinterpret_cast<HWND>(lParam)))
                        frame->onMouseUp(where, kLButton | modifiers());
                }
                return 0;
            case WM_MOUSEWHEEL: {
                POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
                ScreenToClient(w, &pt);
                // Fine-grained wheels send parts of a notch; they add up.
                wheelDelta += GET_WHEEL_DELTA_WPARAM(wParam);
                int notches = wheelDelta / WHEEL_DELTA;
                wheelDelta -= notches * WHEEL_DELTA;
                if (notches)
                    frame->onWheel(frame->toFrame(CPoint(pt.x, pt.y)), static_cast<float>(notches),
                                   heldButtons(GET_KEYSTATE_WPARAM(wParam)));
                return 0;
            }
            default: return DefWindowProcW(w, message, wParam, lParam);
        }
    }

    static Win32Frame* owner(HWND w, UINT message, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Win32Frame*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            return self;
        }
        return reinterpret_cast<Win32Frame*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    }
    static LRESULT CALLBACK frameProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        Win32Frame* self = owner(w, message, lParam);
        // Messages sent during CreateWindowExW come before window is set.
        return self && self->window == w ? self->frameMessage(w, message, wParam, lParam)
                                         : DefWindowProcW(w, message, wParam, lParam);
    }
    static LRESULT CALLBACK popupProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        Win32Frame* self = owner(w, message, lParam);
        return self && self->window ? self->popupMessage(w, message, wParam, lParam)
                                    : DefWindowProcW(w, message, wParam, lParam);
    }

    CFrame* frame;
    HWND window = nullptr;
    std::unique_ptr<Surface> surface;
    std::vector<PopupWindow> popups;
    bool changing = false;  // popup windows being rebuilt
    bool painting = false;  // inside WM_PAINT
    bool pressed = false;   // a button went down in the frame and is not released
    CPoint lastPoint;       // of the last press or move, frame coordinates
    int wheelDelta = 0;     // part of a notch not yet turned
};

}  // namespace

std::unique_ptr<PlatformFrame> PlatformFrame::create(CFrame* frame, void* parentWindow) {
    return std::make_unique<Win32Frame>(frame, static_cast<HWND>(parentWindow));
}

namespace zoomsetting {

// The monitor's DPI against 96 (GetDpiForWindow where Windows has it, else
// the screen's), and its work area. A host that is not DPI-aware is told 96
// and stretched by Windows.
Desktop desktopOf(void* parentWindow) {
    Desktop d;
    HWND parent = static_cast<HWND>(parentWindow);
    UINT dpi = 0;
    if (parent) {
        using DpiForWindow = UINT(WINAPI*)(HWND);
        if (HMODULE user = GetModuleHandleW(L"user32.dll"))
            if (auto query = reinterpret_cast<DpiForWindow>(
                    reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow"))))
                dpi = query(parent);
    }
    if (!dpi)
        if (HDC screen = GetDC(nullptr)) {
            dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
            ReleaseDC(nullptr, screen);
        }
    if (dpi >= 24 && dpi <= 960) d.percent = static_cast<int>((dpi * 100 + 48) / 96);
    HMONITOR monitor = parent ? MonitorFromWindow(parent, MONITOR_DEFAULTTONEAREST)
                              : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        d.width = info.rcWork.right - info.rcWork.left;
        d.height = info.rcWork.bottom - info.rcWork.top;
    }
    return d;
}

}  // namespace zoomsetting

}  // namespace VSTGUI
