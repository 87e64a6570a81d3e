// What a player sets besides the bank: controllers taught from the panel,
// the sustain pedal option and the tuning.
#include <algorithm>
#include <cstring>

#include "Commands.h"
#include "Instrument.h"

int8_t Instrument::controlledParameter(int32_t controller) const {
    const int32_t c = controller & 0x7F;
    const int8_t taught = learned[c].load(std::memory_order_relaxed);
    return taught != kNoController ? taught : controllerParam[c];
}

// Audio thread: never waits, allocates or locks.
bool Instrument::learnFrom(int32_t controller) {
    if (learnTarget.load(std::memory_order_relaxed) < 0 || !learnableController(controller)) return false;
    const int32_t index = learnTarget.exchange(-1, std::memory_order_relaxed);
    if (index < 0 || index >= kHostParamCount) return false;
    // One taught controller a parameter: the one it had is forgotten.
    for (auto& p : learned)
        if (p.load(std::memory_order_relaxed) == index) p.store(kNoController, std::memory_order_relaxed);
    learned[controller].store(static_cast<int8_t>(index), std::memory_order_relaxed);
    return true;
}

void Instrument::learnController(int32_t index) {
    if (index >= 0 && index < kHostParamCount) learnTarget.store(index, std::memory_order_relaxed);
}

void Instrument::cancelLearn() { learnTarget.store(-1, std::memory_order_relaxed); }

void Instrument::forgetController(int32_t index) {
    for (auto& p : learned)
        if (p.load(std::memory_order_relaxed) == index) p.store(kNoController, std::memory_order_relaxed);
}

void Instrument::resetControllerMap() {
    cancelLearn();
    for (auto& p : learned) p.store(kNoController, std::memory_order_relaxed);
}

int32_t Instrument::learnedController(int32_t index) const {
    for (int32_t c = 0; c < kMidiControllers; ++c)
        if (index != kNoController && learned[c].load(std::memory_order_relaxed) == index) return c;
    return -1;
}

void Instrument::setSustainPedalOn(bool on) {
    // On the audio thread (a face's message among its events) the block's start takes it.
    if (onAudioThread()) {
        pedalOn.store(on, std::memory_order_relaxed);
        return;
    }
    std::lock_guard<std::mutex> lock(uiMutex);
    PlayingSettings s = playingSettings();
    s.pedalIgnored = !on;
    applyPlayingSettings(s, false);
}

void Instrument::setTuning(const KeyPitches* pitches, const char* name) {
    std::lock_guard<std::mutex> lock(uiMutex);
    PlayingSettings s = playingSettings();
    s.tuned = pitches != nullptr;
    // As the state reads them back: what is saved loads to itself.
    if (pitches != nullptr)
        for (int key = 0; key < 128; ++key) {
            const int32_t p = pitches->pitch[key];
            s.pitches.pitch[key] = p < 0 ? kKeyPitchSilent : std::min(p, kMaxKeyPitch);
        }
    std::memset(s.tuningName, 0, sizeof s.tuningName);
    if (pitches != nullptr && name != nullptr) std::strncpy(s.tuningName, name, kTuningNameSize - 1);
    applyPlayingSettings(s, true);
}

void Instrument::tuningName(char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    std::lock_guard<std::mutex> lock(uiMutex);
    const size_t n = tuned ? std::min(size - 1, std::strlen(tuningLabel)) : 0;
    std::memcpy(text, tuningLabel, n);
    text[n] = 0;
}

PlayingSettings Instrument::playingSettings() {
    PlayingSettings s;
    for (int c = 0; c < kMidiControllers; ++c) s.learned[c] = learned[c].load(std::memory_order_relaxed);
    s.pedalIgnored = !pedalOn.load(std::memory_order_relaxed);
    s.tuned = tuned;
    if (tuned) {
        s.pitches = tuningPitches;
        std::memcpy(s.tuningName, tuningLabel, sizeof s.tuningName);
    }
    return s;
}

// The taught controllers at once; the pedal option and (with tuning) the
// tuning through the engine's commands.
void Instrument::applyPlayingSettings(const PlayingSettings& s, bool tuning) {
    for (int c = 0; c < kMidiControllers; ++c) learned[c].store(s.learned[c], std::memory_order_relaxed);
    pedalOn.store(!s.pedalIgnored, std::memory_order_relaxed);
    const PedalOptionCmd pedal{static_cast<uint8_t>(s.pedalIgnored ? 0 : 1)};
    pushCommand(kCmdPedalOption, &pedal, sizeof pedal);
    if (tuning) {
        tuned = s.tuned;
        tuningPitches = s.pitches;
        std::memcpy(tuningLabel, s.tuningName, sizeof tuningLabel);
        tuningLabel[kTuningNameSize - 1] = 0;
        const TuningCmd c{static_cast<uint8_t>(tuned ? 1 : 0)};
        pushCommand(kCmdTuning, &c, sizeof c, &tuningPitches, sizeof tuningPitches);
    }
    settle();
}

// Engine owner.
void Instrument::ownerTuning(const CommandRing::Header& h) {
    TuningCmd c;
    ring.read(0, &c, sizeof c);
    if (c.tuned == 0 || h.bytes < sizeof c + sizeof(KeyPitches)) {
        engine.setKeyPitches(nullptr);
        return;
    }
    KeyPitches pitches;
    ring.read(sizeof c, &pitches, sizeof pitches);
    engine.setKeyPitches(&pitches);
}
