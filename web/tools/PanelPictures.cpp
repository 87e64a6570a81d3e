// Writes the panel bitmaps as PNG files for the web page (the browser
// build takes them from the page instead of carrying 14 MB of pixels), and
// panel.json listing each with its size: [id, width, height, unitWidth,
// unitHeight] per bitmap. Build-machine tool.
//
// Usage: web-panel-pictures OUTPUT_DIR
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <string>

#include "PanelBitmaps.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web-panel-pictures OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int ids[] = {104, 106, 107, 109, 110, 111, 112, 113, 114, 118};
    std::string manifest = "[";
    for (int zoom : kPanelZooms) {
        for (int id : ids) {
            const EmbeddedBitmap* b = findPanelBitmap(panelBitmapId(id, zoom));
            if (b == nullptr) {
                std::fprintf(stderr, "web-panel-pictures: bitmap %d is missing\n", panelBitmapId(id, zoom));
                return 1;
            }
            const std::string path = dir + "/Panel" + std::to_string(b->id) + ".png";
            if (!stbi_write_png(path.c_str(), b->width, b->height, 3, b->rgb, b->width * 3)) {
                std::fprintf(stderr, "web-panel-pictures: cannot write %s\n", path.c_str());
                return 1;
            }
            if (manifest.size() > 1) manifest += ",";
            manifest += "\n[" + std::to_string(b->id) + "," + std::to_string(b->width) + "," +
                        std::to_string(b->height) + "," + std::to_string(b->unitWidth) + "," +
                        std::to_string(b->unitHeight) + "]";
        }
    }
    manifest += "\n]\n";
    std::FILE* f = std::fopen((dir + "/panel.json").c_str(), "wb");
    if (f == nullptr || std::fwrite(manifest.data(), 1, manifest.size(), f) != manifest.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "web-panel-pictures: cannot write %s/panel.json\n", dir.c_str());
        return 1;
    }
    return 0;
}
