// Arbitrary bytes as a state chunk. Input: one control byte, then the chunk.
// Control bit 0: a single-program request instead of a bank request; bits 1-7
// pick how many bytes of the chunk the host claims (all, or one of a few
// shorter sizes), never more than it holds. After the load: the chunk the
// plug-in writes must load back to itself, and a short note renders finite
// and within the output bound. The chunk is handed over where libFuzzer keeps
// the input, in an allocation of its own size, so reads past it are caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzHost.h"

namespace {

// Kept between inputs, so a round trip allocates nothing once they have grown.
std::vector<uint8_t> written, again;

void currentChunk(fuzzhost::Plugin& p, VstInt32 index, std::vector<uint8_t>& into) {
    void* data = nullptr;
    const VstIntPtr size = p.dispatch(effGetChunk, index, 0, &data);
    if (data == nullptr || size <= 0) std::abort();
    const auto* bytes = static_cast<const uint8_t*>(data);
    into.assign(bytes, bytes + size);
}

// Long enough for the note's attack and its release within the second block.
void playNote(fuzzhost::Plugin& p, unsigned char key) {
    p.sendNote(key, 24);
    p.render(32, false, "note after setChunk");
    p.render(32, true, "tail after setChunk");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const VstInt32 index = control & 1;
    auto* chunk = const_cast<uint8_t*>(data + 1);
    VstIntPtr claimed = static_cast<VstIntPtr>(size - 1);
    switch ((control >> 1) % 4) {
        case 1: claimed = claimed / 2; break;
        case 2: claimed = claimed > 48 ? 48 : claimed; break;
        case 3: claimed = claimed > 0 ? claimed - 1 : 0; break;
        default: break;
    }

    fuzzhost::Plugin& p = fuzzhost::session();
    p.render(16, false, "start");
    // A chunk holding its header is taken and answered with the state's size; anything less is refused with
    // 0.
    const VstIntPtr taken = size > 1 && claimed >= 48 ? 31152 : 0;
    if (p.dispatch(effSetChunk, index, claimed, size > 1 ? chunk : nullptr) != taken) std::abort();
    playNote(p, static_cast<unsigned char>(60 + (control >> 3)));

    // What the plug-in writes after any load is a fixed point of load/save.
    currentChunk(p, index, written);
    again = written;
    p.dispatch(effSetChunk, index, static_cast<VstIntPtr>(again.size()), again.data());
    currentChunk(p, index, again);
    if (again != written) {
        std::fprintf(stderr, "a written chunk does not load back to itself\n");
        std::abort();
    }
    playNote(p, 48);
    return 0;
}
