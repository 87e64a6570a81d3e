// Windows: the panel bitmaps are BITMAP resources of the module this code is
// linked into (the plug-in DLL), by number. They are read once, on first
// use, with LoadImage and GetDIBits, and kept as the same 24-bit RGB rows the
// compiled-in data holds on other systems.
#include "PanelBitmaps.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

struct LoadedBitmap {
    EmbeddedBitmap header;
    std::vector<unsigned char> rgb;
};

HMODULE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

// False when the resource is missing or GDI cannot read it.
bool load(HMODULE module, int id, LoadedBitmap& out) {
    HANDLE image = LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!image) return false;
    HBITMAP bitmap = static_cast<HBITMAP>(image);
    BITMAP info{};
    bool ok = GetObjectW(bitmap, sizeof info, &info) == sizeof info && info.bmWidth > 0 && info.bmHeight > 0;
    std::vector<uint32_t> pixels;
    if (ok) {
        BITMAPINFO request{};
        request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        request.bmiHeader.biWidth = info.bmWidth;
        request.bmiHeader.biHeight = -info.bmHeight;  // rows top down
        request.bmiHeader.biPlanes = 1;
        request.bmiHeader.biBitCount = 32;  // BGRX, no row padding
        request.bmiHeader.biCompression = BI_RGB;
        pixels.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
        HDC dc = CreateCompatibleDC(nullptr);
        ok = dc && GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &request,
                             DIB_RGB_COLORS) == info.bmHeight;
        if (dc) DeleteDC(dc);
    }
    DeleteObject(bitmap);
    if (!ok) return false;
    out.rgb.resize(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        out.rgb[3 * i] = static_cast<unsigned char>(pixels[i] >> 16);
        out.rgb[3 * i + 1] = static_cast<unsigned char>(pixels[i] >> 8);
        out.rgb[3 * i + 2] = static_cast<unsigned char>(pixels[i]);
    }
    out.header = EmbeddedBitmap{id, info.bmWidth, info.bmHeight, out.rgb.data()};
    return true;
}

// Every numbered BITMAP resource of the module.
BOOL CALLBACK collectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ids) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(ids)->push_back(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
    return TRUE;
}

std::vector<LoadedBitmap> loadAll() {
    std::vector<LoadedBitmap> all;
    HMODULE module = thisModule();
    std::vector<int> ids;
    if (!module) return all;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(2) /* RT_BITMAP */, &collectId, reinterpret_cast<LONG_PTR>(&ids));
    all.reserve(ids.size());  // header.rgb points into each entry's vector
    for (int id : ids) {
        LoadedBitmap b;
        if (load(module, id, b)) all.push_back(std::move(b));
    }
    return all;
}

}  // namespace

const EmbeddedBitmap* findPanelBitmap(int id) {
    static const std::vector<LoadedBitmap> bitmaps = loadAll();  // thread-safe first use
    for (const LoadedBitmap& b : bitmaps)
        if (b.header.id == id) return &b.header;
    return nullptr;
}
