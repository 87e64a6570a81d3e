#include "Font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <cmath>
#include <cstddef>
#include <vector>

extern "C" const unsigned char tarvikGuiFontData[];

namespace VSTGUI {
namespace font {
namespace {

const stbtt_fontinfo& fontInfo() {
    static const stbtt_fontinfo info = [] {
        stbtt_fontinfo f{};
        stbtt_InitFont(&f, tarvikGuiFontData, stbtt_GetFontOffsetForIndex(tarvikGuiFontData, 0));
        return f;
    }();
    return info;
}

// Bytes are taken as Latin-1, which covers program names typed on hosts.
int codepointAt(const char* text, size_t i) { return static_cast<unsigned char>(text[i]); }

}  // namespace

TextMetrics measure(const char* text, int pixelSize) {
    const stbtt_fontinfo& info = fontInfo();
    float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    float width = 0;
    for (size_t i = 0; text[i]; ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, codepointAt(text, i), &advance, &bearing);
        width += advance * scale;
        if (text[i + 1])
            width +=
                scale * stbtt_GetCodepointKernAdvance(&info, codepointAt(text, i), codepointAt(text, i + 1));
    }
    return {width, ascent * scale, -descent * scale};
}

void renderText(const char* text, int pixelSize, float x, float baseline, PlotFunction plot, void* user) {
    const stbtt_fontinfo& info = fontInfo();
    float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
    std::vector<unsigned char> glyph;
    float pen = x;
    float baseFloor = std::floor(baseline);
    float shiftY = baseline - baseFloor;
    for (size_t i = 0; text[i]; ++i) {
        int cp = codepointAt(text, i);
        float penFloor = std::floor(pen);
        float shiftX = pen - penFloor;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, cp, scale, scale, shiftX, shiftY, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            glyph.assign(static_cast<size_t>(w) * h, 0);
            stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), w, h, w, scale, scale, shiftX, shiftY, cp);
            for (int gy = 0; gy < h; ++gy)
                for (int gx = 0; gx < w; ++gx)
                    if (int c = glyph[static_cast<size_t>(gy) * w + gx])
                        plot(user, static_cast<int>(penFloor) + x0 + gx,
                             static_cast<int>(baseFloor) + y0 + gy, c);
        }
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, cp, &advance, &bearing);
        pen += advance * scale;
        if (text[i + 1]) pen += scale * stbtt_GetCodepointKernAdvance(&info, cp, codepointAt(text, i + 1));
    }
}

}  // namespace font
}  // namespace VSTGUI
