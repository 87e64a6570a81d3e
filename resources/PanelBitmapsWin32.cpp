// Windows: the panel bitmaps are BITMAP resources of the module this code is
// linked into (the plug-in DLL), by number. Each is read on its first use,
// with LoadImage and GetDIBits, and kept for the process as the same 24-bit
// RGB rows the compiled-in data holds on other systems; a zoom never shown
// costs no memory.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "PanelBitmaps.h"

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
    out.header = EmbeddedBitmap{id, info.bmWidth, info.bmHeight, info.bmWidth, info.bmHeight, out.rgb.data()};
    return true;
}

// The size of a BITMAP resource from its header, without decoding it.
bool resourceSize(HMODULE module, int id, int& width, int& height) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    HGLOBAL data = found ? LoadResource(module, found) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof header);
    width = header.biWidth;
    height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    return width > 0 && height > 0;
}

// The 100 % number of a zoomed bitmap's number.
int baseId(int id) { return id >= 2000 ? id - 2000 : id >= 1000 ? id - 1000 : id; }

}  // namespace

const EmbeddedBitmap* findPanelBitmap(int id) {
    static std::mutex guard;
    static std::vector<std::unique_ptr<LoadedBitmap>> loaded;  // stable addresses, kept for the process
    static std::vector<int> missing;
    std::lock_guard<std::mutex> lock(guard);
    for (const auto& b : loaded)
        if (b->header.id == id) return &b->header;
    for (int m : missing)
        if (m == id) return nullptr;
    HMODULE module = thisModule();
    auto b = std::make_unique<LoadedBitmap>();
    int unitWidth = 0, unitHeight = 0;
    if (!module || !load(module, id, *b) || !resourceSize(module, baseId(id), unitWidth, unitHeight)) {
        missing.push_back(id);
        return nullptr;
    }
    b->header.unitWidth = unitWidth;
    b->header.unitHeight = unitHeight;
    loaded.push_back(std::move(b));
    return &loaded.back()->header;
}
