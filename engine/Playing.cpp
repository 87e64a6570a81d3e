// The sustain pedal and the tuning. Called between render calls only.
#include <algorithm>
#include <cstring>

#include "SynthEngine.h"

namespace {

constexpr int32_t kPedalDown = 64;  // controller values from here up hold notes

}  // namespace

void SynthEngine::setSustainPedal(int32_t value, int32_t offset) {
    const bool wasDown = sustainPedal() >= kPedalDown;
    storeSustainPedal(static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 127)));
    if (wasDown && sustainPedal() < kPedalDown) releasePedalHeld(offset);
}

void SynthEngine::honourSustainPedal(bool honoured) {
    pedalHonoured = honoured ? 1 : 0;
    if (!honoured) releasePedalHeld(0);
}

void SynthEngine::releasePedalHeld(int32_t offset) {
    offset = std::max<int32_t>(offset, 0);
    eventsPending = true;
    for (Voice& voice : pool.voices) {
        if (voice.pedalHeld == 0) continue;
        voice.pedalHeld = 0;
        if (voice.active != 0) voice.releaseOffset = offset;
    }
}

bool SynthEngine::pedalHolds() const { return pedalHonoured != 0 && sustainPedal() >= kPedalDown; }

void SynthEngine::setKeyPitches(const KeyPitches* pitches) {
    tuned = pitches != nullptr ? 1 : 0;
    if (pitches == nullptr) return;
    for (int key = 0; key < 128; ++key) {
        const int32_t p = pitches->pitch[key];
        keyPitches.pitch[key] = p == kKeyPitchSilent ? p : std::clamp<int32_t>(p, 0, kMaxKeyPitch);
    }
}
