#include "PlayingState.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kMark[4] = {'T', 'k', 'P', 'x'};
constexpr int32_t kExtensionVersion = 1;
constexpr uint32_t kPedalIgnoredFlag = 1u << 0;
constexpr uint32_t kTunedFlag = 1u << 1;

void putInt(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getInt(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return u;
}

}  // namespace

PlayingSettings::PlayingSettings() {
    std::fill(std::begin(learned), std::end(learned), kNoController);
    std::fill(std::begin(pitches.pitch), std::end(pitches.pitch), kKeyPitchSilent);
}

bool PlayingSettings::atDefaults() const {
    return !pedalIgnored && !tuned &&
           std::all_of(std::begin(learned), std::end(learned), [](int8_t p) { return p == kNoController; });
}

bool learnableController(int32_t controller) {
    switch (controller) {
        case 0:
        case 6:
        case 32:
        case 38:
        case 64:
        case 96:
        case 97:
        case 98:
        case 99:
        case 100:
        case 101: return false;
        default: return controller > 0 && controller < 120;
    }
}

size_t writeExtension(uint8_t* out, const PlayingSettings& s) {
    if (s.atDefaults()) return 0;
    std::memcpy(out, kMark, 4);
    putInt(out + 4, kExtensionVersion);
    putInt(out + 8, kExtensionSize);
    putInt(out + 12, (s.pedalIgnored ? kPedalIgnoredFlag : 0u) | (s.tuned ? kTunedFlag : 0u));
    uint8_t* p = out + 16;
    for (int8_t parameter : s.learned) *p++ = static_cast<uint8_t>(parameter);
    for (int32_t pitch : s.pitches.pitch) {
        const auto u = static_cast<uint16_t>(s.tuned ? pitch : kKeyPitchSilent);
        *p++ = static_cast<uint8_t>(u);
        *p++ = static_cast<uint8_t>(u >> 8);
    }
    std::memset(p, 0, kTuningNameSize);
    if (s.tuned) std::memcpy(p, s.tuningName, strnlen(s.tuningName, kTuningNameSize - 1));
    return kExtensionSize;
}

void readExtension(const uint8_t* data, size_t size, PlayingSettings& s) {
    s = PlayingSettings();
    // A later version may add fields after these, with a larger size.
    if (data == nullptr || size < static_cast<size_t>(kExtensionSize) || std::memcmp(data, kMark, 4) != 0 ||
        getInt(data + 4) < kExtensionVersion || getInt(data + 8) < static_cast<uint32_t>(kExtensionSize))
        return;
    const uint32_t flags = getInt(data + 12);
    s.pedalIgnored = (flags & kPedalIgnoredFlag) != 0;
    const uint8_t* p = data + 16;
    for (int c = 0; c < kMidiControllers; ++c, ++p) {
        const auto parameter = static_cast<int8_t>(*p);
        if (learnableController(c) && parameter >= 0 && parameter < kHostParamCount) s.learned[c] = parameter;
    }
    s.tuned = (flags & kTunedFlag) != 0;
    for (int32_t& pitch : s.pitches.pitch) {
        const auto v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
        p += 2;
        pitch = !s.tuned || v < 0 ? kKeyPitchSilent : std::min<int32_t>(v, kMaxKeyPitch);
    }
    if (s.tuned) {
        std::memcpy(s.tuningName, p, kTuningNameSize - 1);
        s.tuningName[kTuningNameSize - 1] = 0;
    }
}

bool isExtension(const uint8_t* data, size_t size) {
    return data != nullptr && size >= static_cast<size_t>(kExtensionSize) &&
           std::memcmp(data, kMark, 4) == 0 && getInt(data + 4) >= kExtensionVersion &&
           getInt(data + 8) == size;
}

void readStateExtension(const uint8_t* state, size_t size, PlayingSettings& settings) {
    const bool extended = state != nullptr && size > static_cast<size_t>(kChunkSize) &&
                          static_cast<int32_t>(getInt(state)) != kLegacyLayout;
    readExtension(extended ? state + kChunkSize : nullptr, extended ? size - kChunkSize : 0, settings);
}

bool replaceStateExtension(std::vector<uint8_t>& state, const PlayingSettings& settings) {
    if (state.size() < static_cast<size_t>(kChunkSize) ||
        static_cast<int32_t>(getInt(state.data())) == kLegacyLayout)
        return false;
    state.resize(kChunkSize + kExtensionSize);
    state.resize(kChunkSize + writeExtension(state.data() + kChunkSize, settings));
    return true;
}
