// The state as the host keeps it: the same chunk bytes the VST 2.4 face
// gives, so a project's chunk from that face loads bit for bit.
#include <vector>

#include "ClapSynth.h"

namespace clapface {

namespace {

// Far beyond any state the core ever wrote: a stream that keeps giving is refused.
constexpr size_t kMaxStateBytes = 1u << 20;
constexpr size_t kReadPiece = 4096;

}  // namespace

bool ClapSynth::save(const clap_ostream_t* stream) {
    if (stream == nullptr || stream->write == nullptr) return false;
    const uint8_t* data = nullptr;
    const size_t size = instrument.saveState(data);
    size_t written = 0;
    while (written < size) {
        const int64_t n = stream->write(stream, data + written, size - written);
        if (n <= 0 || static_cast<uint64_t>(n) > size - written) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool ClapSynth::load(const clap_istream_t* stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    std::vector<uint8_t> bytes;
    for (;;) {
        const size_t at = bytes.size();
        if (at > kMaxStateBytes) return false;
        bytes.resize(at + kReadPiece);
        const int64_t n = stream->read(stream, bytes.data() + at, kReadPiece);
        if (n < 0 || static_cast<uint64_t>(n) > kReadPiece) return false;
        bytes.resize(at + static_cast<size_t>(n));
        if (n == 0) break;
    }
    const StateLoad result = instrument.loadState(bytes.data(), bytes.size());
    if (!result.loaded) return false;
    shownProgram = instrument.program();
    if (params != nullptr) params->rescan(clapHost, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

}  // namespace clapface
