// Win32 backend: a child window of the host's HWND showing the back buffer
// with SetDIBitsToDevice; popups are top-level windows drawn with the kit's
// software drawing. Messages arrive through the host's message loop.
// User-interface thread only.
#include "CFrame.h"
#include "CPopupMenu.h"
#include "Platform.h"

#include <windows.h>
#include <windowsx.h>

#include <vector>

namespace VSTGUI {

namespace {

const wchar_t kFrameClass[] = L"TarvikGuiFrame";
const wchar_t kPopupClass[] = L"TarvikGuiPopup";

HINSTANCE moduleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
    return module;
}

void blit(HDC dc, const CDrawContext& pixels, const RECT& area) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pixels.getWidth();
    info.bmiHeader.biHeight = -pixels.getHeight();  // rows top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB is BGRX in memory
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(pixels.getWidth()), static_cast<DWORD>(pixels.getHeight()), 0, 0,
                      0, static_cast<UINT>(pixels.getHeight()), pixels.getPixels(), &info, DIB_RGB_COLORS);
    (void)area;
}

int32_t modifiers() {
    int32_t flags = 0;
    if (GetKeyState(VK_SHIFT) < 0) flags |= kShift;
    if (GetKeyState(VK_CONTROL) < 0) flags |= kControl;
    if (GetKeyState(VK_MENU) < 0) flags |= kAlt;
    return flags;
}

int32_t heldButtons(WPARAM wParam) {
    int32_t flags = modifiers();
    if (wParam & MK_LBUTTON) flags |= kLButton;
    if (wParam & MK_MBUTTON) flags |= kMButton;
    if (wParam & MK_RBUTTON) flags |= kRButton;
    return flags;
}

struct PopupWindow {
    HWND window = nullptr;
    CRect rect;  // frame coordinates
    std::unique_ptr<CDrawContext> pixels;
};

class Win32Frame final : public PlatformFrame {
public:
    Win32Frame(CFrame* frame, HWND parent) : frame(frame) {
        if (!parent) return;
        registerClasses();
        const CRect& size = frame->getViewSize();
        window = CreateWindowExW(0, kFrameClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, size.width(),
                                 size.height(), parent, nullptr, moduleInstance(), this);
    }

    ~Win32Frame() override {
        closePopupWindows(0);
        if (window) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
    }

    bool hasWindow() const override { return window != nullptr; }
    void pumpEvents() override {}

    void present(const CRect& area) override {
        if (!window) return;
        RECT r{area.left, area.top, area.right, area.bottom};
        InvalidateRect(window, &r, FALSE);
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
            InvalidateRect(p.window, nullptr, FALSE);
        }
        if (levels > 0) SetCapture(popups[0].window);  // a press outside dismisses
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
        p.pixels = std::make_unique<CDrawContext>(rect.width(), rect.height());
        POINT origin{rect.left, rect.top};
        ClientToScreen(window, &origin);
        p.window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, L"", WS_POPUP, origin.x, origin.y,
                                   rect.width(), rect.height(), window, nullptr, moduleInstance(), this);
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

    // Popup messages: points arrive in the capturing window's client space.
    LRESULT popupMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        const PopupWindow* p = popupOf(w);
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (p) blit(dc, *p->pixels, ps.rcPaint);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(w, &pt);
            ScreenToClient(window, &pt);
            CPoint where(pt.x, pt.y);
            if (message == WM_MOUSEMOVE) frame->popupMouseMoved(where);
            else frame->popupMouseDown(where);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Another program took the mouse: the popup goes.
            if (!changing && frame->getOpenPopup() && !popupOf(reinterpret_cast<HWND>(lParam))) frame->dismissPopup();
            return 0;
        default: return DefWindowProcW(w, message, wParam, lParam);
        }
    }

    LRESULT frameMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        CPoint where(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        switch (message) {
        case WM_PAINT: {
            frame->paint();
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            blit(dc, frame->getBackBuffer(), ps.rcPaint);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: {
            int32_t buttons = heldButtons(wParam);
            if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK)
                buttons |= kDoubleClick;
            SetCapture(w);
            frame->onMouseDown(where, buttons);
            return 0;
        }
        case WM_MOUSEMOVE: frame->onMouseMoved(where, heldButtons(wParam)); return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            int32_t flag = message == WM_LBUTTONUP ? kLButton : message == WM_RBUTTONUP ? kRButton : kMButton;
            if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && GetCapture() == w) ReleaseCapture();
            frame->onMouseUp(where, flag | modifiers());
            return 0;
        }
        case WM_MOUSEWHEEL: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(w, &pt);
            int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;  // truncated toward zero
            if (notches) frame->onWheel(CPoint(pt.x, pt.y), static_cast<float>(notches), modifiers());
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
        return self && self->window == w ? self->frameMessage(w, message, wParam, lParam)
                                         : DefWindowProcW(w, message, wParam, lParam);
    }
    static LRESULT CALLBACK popupProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        Win32Frame* self = owner(w, message, lParam);
        return self ? self->popupMessage(w, message, wParam, lParam) : DefWindowProcW(w, message, wParam, lParam);
    }

    CFrame* frame;
    HWND window = nullptr;
    std::vector<PopupWindow> popups;
    bool changing = false;  // popup windows being rebuilt
};

}  // namespace

std::unique_ptr<PlatformFrame> PlatformFrame::create(CFrame* frame, void* parentWindow) {
    return std::make_unique<Win32Frame>(frame, static_cast<HWND>(parentWindow));
}

}  // namespace VSTGUI
