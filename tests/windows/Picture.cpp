#include "Picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr size_t kHeaderSize = 54;  // file header and BITMAPINFOHEADER

void put(std::vector<unsigned char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t get(const unsigned char* in, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return v;
}

size_t rowBytes(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t(3); }

}  // namespace

bool writePictureBmp(const Picture& picture, const std::string& path) {
    const size_t row = rowBytes(picture.width), data = row * picture.height;
    std::vector<unsigned char> out;
    out.reserve(kHeaderSize + data);
    out.push_back('B');
    out.push_back('M');
    put(out, static_cast<uint32_t>(kHeaderSize + data), 4);
    put(out, 0, 4);
    put(out, kHeaderSize, 4);
    put(out, 40, 4);
    put(out, static_cast<uint32_t>(picture.width), 4);
    put(out, static_cast<uint32_t>(picture.height), 4);  // bottom-up rows
    put(out, 1, 2);
    put(out, 24, 2);
    put(out, 0, 4);
    put(out, static_cast<uint32_t>(data), 4);
    put(out, 2835, 4);
    put(out, 2835, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x)
            put(out, picture.pixels[static_cast<size_t>(y) * picture.width + x], 3);
        out.resize(out.size() + row - static_cast<size_t>(picture.width) * 3, 0);
    }
    File f(std::fopen(path.c_str(), "wb"));
    return f && std::fwrite(out.data(), 1, out.size(), f.get()) == out.size() && std::fflush(f.get()) == 0;
}

bool readPictureBmp(const std::string& path, Picture& picture) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    unsigned char header[kHeaderSize];
    if (std::fread(header, 1, kHeaderSize, f.get()) != kHeaderSize || header[0] != 'B' || header[1] != 'M')
        return false;
    const uint32_t offset = get(header + 10, 4);
    const int32_t width = static_cast<int32_t>(get(header + 18, 4));
    const int32_t height = static_cast<int32_t>(get(header + 22, 4));
    if (get(header + 28, 2) != 24 || get(header + 30, 4) != 0 || width <= 0 || width > 16384 || height == 0 ||
        std::abs(height) > 16384 || offset < kHeaderSize ||
        std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    const int rows = std::abs(height);
    std::vector<unsigned char> row(rowBytes(width));
    picture.width = width;
    picture.height = rows;
    picture.pixels.assign(static_cast<size_t>(width) * rows, 0);
    for (int r = 0; r < rows; ++r) {
        if (std::fread(row.data(), 1, row.size(), f.get()) != row.size()) return false;
        const int y = height > 0 ? rows - 1 - r : r;
        for (int x = 0; x < width; ++x)
            picture.pixels[static_cast<size_t>(y) * width + x] = get(&row[3 * x], 3);
    }
    return true;
}

std::string comparePictureFiles(const std::string& pathA, const std::string& pathB) {
    Picture a, b;
    if (!readPictureBmp(pathA, a)) return "cannot read " + pathA;
    if (!readPictureBmp(pathB, b)) return "cannot read " + pathB;
    if (a.width != b.width || a.height != b.height)
        return "sizes differ: " + std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    long long differing = 0;
    int left = a.width, top = a.height, right = -1, bottom = -1, largest = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = a.pixels[static_cast<size_t>(y) * a.width + x];
            const uint32_t q = b.pixels[static_cast<size_t>(y) * a.width + x];
            if (p == q) continue;
            ++differing;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(static_cast<int>((p >> shift) & 255) -
                                                     static_cast<int>((q >> shift) & 255)));
        }
    if (differing == 0) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%lld pixels differ, within %d,%d..%d,%d, by up to %d in a channel",
                  differing, left, top, right + 1, bottom + 1, largest);
    return text;
}
