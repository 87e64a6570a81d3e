// Writes the fuzzers' seed corpora (fuzz/corpus/<name>/): real chunks of both
// layouts and a few host scripts. Run once; the seeds are kept in the tree.
//   make_seeds <corpus directory>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzHost.h"

namespace {

using Bytes = std::vector<uint8_t>;

void write(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void putInt(Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

Bytes chunkOf(fuzzhost::Plugin& p) {
    void* data = nullptr;
    const VstIntPtr size = p.dispatch(effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

Bytes withControl(uint8_t control, const Bytes& chunk) {
    Bytes out{control};
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    fuzzhost::Plugin p;
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    p.dispatch(effSetProgram, 0, 7);
    const Bytes real = chunkOf(p);  // 31152 bytes, program 7 current

    // The older layout: three 252-byte records (name, 55 values) from the bank.
    Bytes legacy(48 + 3 * 252, 0);
    putInt(legacy, 0, 55);
    putInt(legacy, 4, 3);
    putInt(legacy, 8, 1);
    putInt(legacy, 12, 2);
    putInt(legacy, 20, 16);
    for (int r = 0; r < 3; ++r)
        std::memcpy(legacy.data() + 48 + r * 252, real.data() + 48 + r * 324, 32 + 55 * 4);

    const std::string chunks = dir + "/fuzz_chunk/";
    write(chunks + "bank-program7", withControl(0, real));
    write(chunks + "preset-program7", withControl(1, real));
    write(chunks + "legacy-3-programs", withControl(0, legacy));
    write(chunks + "header-only", withControl(0, Bytes(real.begin(), real.begin() + 48)));
    write(chunks + "ten-records-claimed-short",
          withControl(4, Bytes(real.begin(), real.begin() + 48 + 10 * 324)));
    Bytes huge = Bytes(real.begin(), real.begin() + 48 + 2 * 324);
    putInt(huge, 4, 0x7fffffff);
    putInt(huge, 8, -5);
    putInt(huge, 20, 1000);
    write(chunks + "lying-header", withControl(0, huge));
    write(chunks + "short", withControl(0, Bytes{55, 0, 0, 0, 3}));

    // Host scripts: the fuzzer's choices are read from the bytes in order, so
    // these only need to reach the event, render, parameter and chunk paths.
    const std::string host = dir + "/fuzz_host/";
    write(host + "notes-and-blocks",
          Bytes{0, 4, 1, 0x90, 60, 100, 0, 1, 0, 0, 2, 1, 0, 2, 0, 0, 0, 0, 1, 0x80, 60, 0, 0, 2, 1, 0, 2});
    write(host + "parameters",
          Bytes{5, 1, 21, 0, 6, 1, 47, 3, 5, 0, 0xff, 0xff, 0xff, 0x7f, 1, 2, 1, 0, 128});
    write(host + "chunk-round-trip",
          Bytes{11, 0, 12, 0, 3, 0x10, 0x20, 0x30, 2, 1, 0, 200, 13, 5, 0x40, 0x40});
    write(host + "rates",
          Bytes{13, 0, 13, 4, 0, 0, 0x80, 0x3f, 2, 1, 0, 64, 13, 7, 0xff, 0xff, 0, 0, 2, 1, 0, 64});
    return 0;
}
