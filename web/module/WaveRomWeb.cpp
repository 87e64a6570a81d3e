// The wave ROMs of the browser build. The engine reads them as its constant
// tables (engine/WaveRom.h); here they are plain memory the page fills from
// waverom.bin (written by web/tools/WebAssets.cpp from the same generated
// ROMs, a third of their compressed size) before the instrument is created.
// Linked by name: this file must not see the engine's const declaration.
#include <cstdint>

#define TARVIK_EXPORT(name) extern "C" __attribute__((export_name(name)))

constexpr int32_t kRomSamples = 16 * 10 * 2048;  // kWaveRomSamples: sets x levels x samples

alignas(16) int16_t waveRomA[kRomSamples];
alignas(16) int16_t waveRomB[kRomSamples];

// Where ROM 0 (A) or 1 (B) lies, for the page to write; null for another.
TARVIK_EXPORT("tarvik_wave_rom") int16_t* tarvikWaveRom(int32_t which) {
    return which == 0 ? waveRomA : which == 1 ? waveRomB : nullptr;
}

TARVIK_EXPORT("tarvik_wave_rom_samples") int32_t tarvikWaveRomSamples() { return kRomSamples; }
