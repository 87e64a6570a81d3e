// The handover's two sides (see Handover.h): producers on non-audio threads,
// and the engine owner applying commands and its own changes.
#include <algorithm>
#include <cstring>
#include <limits>

#include "Commands.h"
#include "Instrument.h"

bool Instrument::onAudioThread() const {
    return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

// Audio thread: every audio call records who makes it and that it happened.
void Instrument::enterAudioCall() {
    const std::thread::id self = std::this_thread::get_id();
    if (audioThread.load(std::memory_order_relaxed) != self)
        audioThread.store(self, std::memory_order_relaxed);
    audioCalls.fetch_add(1, std::memory_order_release);
}

// Under uiMutex. 0 is never used: it marks the owner's own changes.
uint32_t Instrument::nextSeq() {
    if (++commandSeq == 0) ++commandSeq;
    return commandSeq;
}

// Under uiMutex. A full ring is drained by the caller itself.
void Instrument::pushCommand(uint32_t kind, const void* first, uint32_t firstBytes, const void* second,
                             uint32_t secondBytes) {
    while (!ring.push(kind, first, firstBytes, second, secondBytes)) {
        engineLock.acquireUi();
        drainCommands();
        engineLock.release();
    }
}

// Under uiMutex: when nobody is rendering (no audio call lately, or the
// caller is the audio thread between its calls) the command acts at once.
void Instrument::settle() {
    if (!audioIdle() && !onAudioThread()) return;
    engineLock.acquireUi();
    drainCommands();
    engineLock.release();
}

// Under uiMutex; reads the clock, which the audio thread never does. Audio
// calls are seen by their count changing between two looks; when the last
// look is long past, when they happened is unknown, and the call is applied
// at once (the flag still keeps it from running during a render).
bool Instrument::audioIdle() {
    const uint32_t calls = audioCalls.load(std::memory_order_acquire);
    const auto now = std::chrono::steady_clock::now();
    const auto idleTime = std::chrono::milliseconds(kAudioIdleMillis);
    const bool staleLook = now - lastLook > idleTime;
    lastLook = now;
    if (calls != seenAudioCalls) {
        seenAudioCalls = calls;
        if (staleLook) return true;
        lastAudioSeen = now;
        return false;
    }
    return calls == 0 || now - lastAudioSeen > idleTime;
}

// Engine owner.
void Instrument::drainCommands() {
    CommandRing::Header h;
    while (ring.peek(h)) {
        applyCommand(h);
        applyingSeq = 0;
        ring.pop(h);
    }
}

// Engine owner: one command, as its producer validated it.
void Instrument::applyCommand(const CommandRing::Header& h) {
    auto inBank = [](int32_t p) { return p >= 0 && p < kNumPrograms; };
    switch (h.kind) {
        case kCmdSetParameter: {
            SetParameterCmd c;
            ring.read(0, &c, sizeof c);
            applyingSeq = c.seq;
            applyParameter(c.index, c.value);
            break;
        }
        case kCmdSetProgram: {
            SetProgramCmd c;
            ring.read(0, &c, sizeof c);
            applyingSeq = c.seq;
            ownerSetProgram(c.program);
            break;
        }
        case kCmdSetProgramName: {
            SetProgramNameCmd c;
            ring.read(0, &c, sizeof c);
            if (inBank(c.program)) std::memcpy(programs[c.program].name, c.name, sizeof c.name);
            break;
        }
        case kCmdCopyProgram: {
            CopyProgramCmd c;
            ring.read(0, &c, sizeof c);
            if (inBank(c.source) && inBank(c.destination)) programs[c.destination] = programs[c.source];
            break;
        }
        case kCmdStoreLiveValues: {
            StoreLiveValuesCmd c;
            ring.read(0, &c, sizeof c);
            if (inBank(c.program)) std::copy_n(c.values, kHostParamCount, programs[c.program].values);
            break;
        }
        case kCmdLoadChunk: {
            LoadChunkCmd c;
            ring.read(0, &c, sizeof c);
            ring.read(sizeof c, programs, sizeof(ProgramRecord) * kNumPrograms);
            applyingSeq = c.seq;
            const ChunkSettings& s = c.settings;
            if (inBank(s.currentProgram)) ownerSetProgram(s.currentProgram);
            engine.setPolyphony(s.polyphony);
            reflect(polyphonyCell, static_cast<uint32_t>(engine.polyphony()));
            engine.setBendRange(s.bendRange);
            reflect(bendRangeCell, static_cast<uint32_t>(engine.bendRange()));
            engine.keepSettings(s.keptSettingA, s.keptSettingB);
            engine.setOptionByte(s.optionByte);
            reflect(keptACell, static_cast<uint32_t>(s.keptSettingA));
            reflect(keptBCell, static_cast<uint32_t>(s.keptSettingB));
            reflect(optionCell, s.optionByte);
            break;
        }
        case kCmdSetSampleRate: {
            SetSampleRateCmd c;
            ring.read(0, &c, sizeof c);
            engine.setSampleRate(c.rate);
            engine.reset();
            engine.refreshParameters();
            break;
        }
        case kCmdBend: {
            BendCmd c;
            ring.read(0, &c, sizeof c);
            ownerBend(c.lsb, c.msb, false);
            break;
        }
        case kCmdNote: {
            NoteCmd c;
            ring.read(0, &c, sizeof c);
            ownerNote(c.velocity > 0 ? 0x90 : 0x80, c.key, c.velocity);
            break;
        }
        case kCmdPedalOption: {
            PedalOptionCmd c;
            ring.read(0, &c, sizeof c);
            engine.honourSustainPedal(c.on != 0);
            break;
        }
        case kCmdTuning: ownerTuning(h); break;
        default: break;
    }
}

// Engine owner: a shadow cell follows what the engine now holds.
void Instrument::reflect(SharedCell& cell, uint32_t bits) {
    if (applyingSeq != 0)
        cell.confirm(applyingSeq, bits);
    else
        cell.update(bits);
}

// Under uiMutex: what selecting `program` shows before the engine has it.
void Instrument::publishProgram(uint32_t seq, int32_t program) {
    programCell.publish(seq, static_cast<uint32_t>(program));
    for (int i = 0; i < kHostParamCount; ++i)
        paramMirror[i].publish(seq, SharedCell::toBits(shadowBank[program].values[i]));
}

void Instrument::applyParameter(int32_t index, float value) {
    if (index < 0 || index >= kParamStoreSize || index >= engine.paramCapacity()) return;
    engine.storeParamValue(index, value);
    engine.setParameter(index, value);
    reflectParameter(index);
}

// Engine owner: the store's value at index reaches the mirrors and the editor.
void Instrument::reflectParameter(int32_t index) {
    const float value = engine.paramValue(index);
    reflect(paramMirror[index], SharedCell::toBits(value));
    if (index == kPolyphonyIndex) reflect(polyphonyCell, static_cast<uint32_t>(engine.polyphony()));
    if (index == kBendRangeIndex) reflect(bendRangeCell, static_cast<uint32_t>(engine.bendRange()));
    if (editorHooks != nullptr) editorHooks->setParameter(index, value);
}

void Instrument::ownerSetProgram(int32_t program) {
    if (program < 0 || program >= kNumPrograms) return;
    reflect(programCell, static_cast<uint32_t>(program));
    engine.setProgram(program);
    for (int32_t i = 0; i < kHostParamCount; ++i) reflectParameter(i);
    if (editorHooks != nullptr) editorHooks->programChanged(program);
}

void Instrument::ownerController(int32_t controller, int32_t value) {
    if (controller == 64) {
        engine.setSustainPedal(value, 0);
        return;
    }
    // All Sound Off acts like All Notes Off: both silence every voice.
    if (controller == 123 || controller == 120) {
        engine.allNotesOff();
        return;
    }
    const int8_t param = controlledParameter(controller);
    if (param != kNoController) applyParameter(param, static_cast<float>(value / 127.0));
}

void Instrument::ownerBend(int32_t lsb, int32_t msb, bool showOnWheel) {
    if (showOnWheel) applyParameter(kPitchWheelIndex, msb / 127.0f + lsb / 16129.0f);
    // Pitch units (1/128 semitone); wide arithmetic so no range overflows it.
    const int64_t units = static_cast<int64_t>((msb - 64) * 128 + lsb) * engine.bendRange() * 128 / 8192;
    engine.setPitchBend(static_cast<int32_t>(std::clamp<int64_t>(units, std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max())));
}

void Instrument::ownerNote(int32_t status, int32_t note, int32_t velocity) {
    const auto key = static_cast<int8_t>(note & 0x7F);
    const auto vel = static_cast<int8_t>(velocity & 0x7F);
    const bool on = status != 0x80 && vel != 0;
    if (editorHooks != nullptr) editorHooks->noteDisplay(key, on);
    noteEvent(key, vel, on);
}

void Instrument::ownerMidi(uint8_t status, uint8_t data1, uint8_t data2) {
    switch (status) {
        case 0x80:
        case 0x90: ownerNote(status, data1, data2); break;
        case 0xB0: ownerController(data1 & 0x7F, data2 & 0x7F); break;
        case 0xC0: ownerSetProgram(data1 & 0x7F); break;  // 96..127 select nothing
        case 0xE0: ownerBend(data1 & 0x7F, data2 & 0x7F, bendToEditor); break;
        case kDeferredWheelBend: ownerBend(data1, data2, false); break;
        default: break;
    }
}
