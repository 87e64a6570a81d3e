// Arbitrary bytes as a state chunk. Input: one control byte, then the chunk.
// Control bit 0: a single-program request instead of a bank request; bits 1-7
// pick how many bytes of the chunk the host claims (all, or one of a few
// shorter sizes), never more than it holds. After the load: the chunk the
// plug-in writes must load back to itself, and a short note renders finite.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzHost.h"

namespace {

std::vector<uint8_t> currentChunk(fuzzhost::Plugin& p, VstInt32 index) {
    void* data = nullptr;
    const VstIntPtr size = p.dispatch(effGetChunk, index, 0, &data);
    if (data == nullptr || size <= 0) std::abort();
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

void playNote(fuzzhost::Plugin& p, unsigned char key) {
    p.sendNote(key);
    p.render(256, false, "note after setChunk");
    p.render(512, true, "tail after setChunk");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const VstInt32 index = control & 1;
    std::vector<uint8_t> chunk(data + 1, data + size);  // its own allocation: reads past it are caught
    VstIntPtr claimed = static_cast<VstIntPtr>(chunk.size());
    switch ((control >> 1) % 4) {
        case 1: claimed = claimed / 2; break;
        case 2: claimed = claimed > 48 ? 48 : claimed; break;
        case 3: claimed = claimed > 0 ? claimed - 1 : 0; break;
        default: break;
    }

    fuzzhost::Plugin p;
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    p.render(64, false, "start");
    if (p.dispatch(effSetChunk, index, claimed, chunk.empty() ? nullptr : chunk.data()) != 31152) std::abort();
    playNote(p, static_cast<unsigned char>(60 + (control >> 3)));

    // What the plug-in writes after any load is a fixed point of load/save.
    const std::vector<uint8_t> written = currentChunk(p, index);
    std::vector<uint8_t> again = written;
    p.dispatch(effSetChunk, index, static_cast<VstIntPtr>(again.size()), again.data());
    if (currentChunk(p, index) != written) {
        std::fprintf(stderr, "a written chunk does not load back to itself\n");
        std::abort();
    }
    playNote(p, 48);
    return 0;
}
