// Writes what the web page fetches besides its module, from this build's
// own data (build-machine tool):
//   panel.bin    every panel bitmap's RGB pixels, one after the other
//   panel.json   [id, width, height, unitWidth, unitHeight] of each, in that order
//   waverom.bin  the two wave ROMs, each 2048-sample band as second
//                differences (16-bit, wrapping), low bytes then high bytes:
//                smooth waves so coded take a third of the compressed size
// The build compresses the .bin files; the page decodes them (web/page/assets.js).
//
// Usage: web-assets OUTPUT_DIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PanelBitmaps.h"
#include "WaveRom.h"

namespace {

bool writeFile(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f != nullptr && std::fwrite(data, 1, size, f) == size;
    if (f != nullptr && std::fclose(f) != 0) return false;
    if (!ok) std::fprintf(stderr, "web-assets: cannot write %s\n", path.c_str());
    return ok;
}

void appendRom(const int16_t* rom, std::vector<uint8_t>& low, std::vector<uint8_t>& high) {
    for (int band = 0; band < kWaveRomSets * kWaveRomLevels; ++band) {
        uint16_t last = 0, lastStep = 0;
        for (int j = 0; j < kWaveRomLength; ++j) {
            const auto value = static_cast<uint16_t>(rom[band * kWaveRomLength + j]);
            const auto step = static_cast<uint16_t>(value - last);
            const auto change = static_cast<uint16_t>(step - lastStep);
            low.push_back(static_cast<uint8_t>(change));
            high.push_back(static_cast<uint8_t>(change >> 8));
            last = value;
            lastStep = step;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web-assets OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int ids[] = {104, 106, 107, 109, 110, 111, 112, 113, 114, 118};
    std::vector<uint8_t> pixels;
    std::string manifest = "[";
    for (int zoom : kPanelZooms) {
        for (int id : ids) {
            const EmbeddedBitmap* b = findPanelBitmap(panelBitmapId(id, zoom));
            if (b == nullptr) {
                std::fprintf(stderr, "web-assets: bitmap %d is missing\n", panelBitmapId(id, zoom));
                return 1;
            }
            pixels.insert(pixels.end(), b->rgb, b->rgb + static_cast<size_t>(b->width) * b->height * 3);
            if (manifest.size() > 1) manifest += ",";
            manifest += "\n[" + std::to_string(b->id) + "," + std::to_string(b->width) + "," +
                        std::to_string(b->height) + "," + std::to_string(b->unitWidth) + "," +
                        std::to_string(b->unitHeight) + "]";
        }
    }
    manifest += "\n]\n";

    std::vector<uint8_t> low, high;
    appendRom(waveRomA, low, high);
    appendRom(waveRomB, low, high);
    low.insert(low.end(), high.begin(), high.end());

    const bool ok = writeFile(dir + "/panel.bin", pixels.data(), pixels.size()) &&
                    writeFile(dir + "/panel.json", manifest.data(), manifest.size()) &&
                    writeFile(dir + "/waverom.bin", low.data(), low.size());
    return ok ? 0 : 1;
}
