// Voice allocation and note events (VoicePool.h). Called between render calls only.
#include <algorithm>
#include <cstring>

#include "SynthEngine.h"

namespace {

// Offsets are frames of the next render call; a negative one would never be
// reached and would lose its event.
int32_t eventFrame(int32_t offset) { return std::max<int32_t>(offset, 0); }

}  // namespace

void SynthEngine::noteOn(int8_t key, int8_t velocity, int32_t offset) {
    if (tuned != 0 && keyPitches.pitch[key & 127] == kKeyPitchSilent) return;  // a key the tuning leaves out
    const float v = static_cast<float>(velocity) / 128.0f;
    offset = eventFrame(offset);
    eventsPending = true;
    pool.claim(key, velocity, offset, 1, polyphonyVoices, filter.filterVelSens);
    if (pool.dualVoice != 0) pool.claim(key, velocity, offset, 2, polyphonyVoices, filter.filterVelSens);
    pool.lastVelocity = v;
    pool.lastVelocityAmp = static_cast<float>(1.3 * v);
}

void SynthEngine::noteOff(int8_t key, int8_t, int32_t offset) {
    offset = eventFrame(offset);
    eventsPending = true;
    const int32_t count = std::clamp(polyphonyVoices, 0, kMaxVoices);
    const bool held = pedalHolds();
    for (int32_t i = 0; i < count; ++i) {
        Voice& voice = pool.voices[i];
        if (voice.active == 0 || voice.key != static_cast<uint8_t>(key)) continue;
        if (!held)
            voice.releaseOffset = offset;
        else if (voice.released == 0 || voice.startOffset >= 0)
            voice.pedalHeld = 1;
    }
}

void VoicePool::reset(const int16_t* wave1, const int16_t* wave2) {
    std::memset(static_cast<void*>(voices), 0, sizeof(voices));
    for (Voice& v : voices) {
        v.released = 1;
        v.releaseOffset = -1;
        // As an ended voice stands, reading a real band: a voice claimed for
        // a later frame of a slice stays silent until that frame, instead of
        // reading a null band or running its envelopes from zeroed settings
        // (which would make it start at a jump).
        v.eg1.phase = Releasing;
        v.eg2.phase = Releasing;
        v.wave1 = wave1;
        v.wave2 = wave2;
    }
}

Voice* VoicePool::claim(int8_t key, int8_t velocity, int32_t offset, int32_t unit, int32_t count,
                        float filterVelSens) {
    count = std::clamp(count, 0, kMaxVoices);
    Voice* chosen = nullptr;
    for (int32_t i = 0; i < count && chosen == nullptr; ++i)
        if (voices[i].active == 0) chosen = &voices[i];
    // Oldest releasing voice, then oldest of all; ties go to the highest index.
    for (int pass = 0; pass < 2 && chosen == nullptr; ++pass) {
        for (int32_t i = 0; i < count; ++i) {
            Voice& voice = voices[i];
            if (pass == 0 && voice.released == 0) continue;
            if (chosen == nullptr || voice.age >= chosen->age) chosen = &voice;
        }
    }
    if (chosen == nullptr) chosen = &voices[0];

    const float v = static_cast<float>(velocity) / 128.0f;
    const double s = filterVelSens;
    chosen->dualIndex = unit - 1;
    chosen->key = static_cast<uint8_t>(key);
    chosen->active = 1;
    chosen->startOffset = offset;
    // A release still pending for the note this voice played belongs to that
    // note; left in place it would end the new note after one render call.
    chosen->releaseOffset = -1;
    chosen->pedalHeld = 0;
    chosen->age = 0;
    chosen->filterVelFactor = static_cast<float>(v * s + 1.0 - s);
    chosen->velAmp = static_cast<float>(1.3 * v);
    return chosen;
}
