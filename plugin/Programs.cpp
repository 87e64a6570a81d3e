// Programs and the state chunk: what the host and the editor see of the bank.
// The shadow bank answers at once; the engine's bank follows through commands.
#include <cstring>

#include "Commands.h"
#include "VstXSynth.h"

void VstXSynth::setProgram(VstInt32 program) {
    if (program < 0 || program >= kNumPrograms) return;
    if (onAudioThread()) {
        if (engineLock.tryAcquireAudio()) {
            drainCommands();
            ownerSetProgram(program);
            engineLock.release();
        } else {
            queueEvent(QueuedNote{0, kDeferredProgram, 0, 0, static_cast<int16_t>(program), 0.0f}, false);
        }
        return;
    }
    std::lock_guard<std::mutex> lock(uiMutex);
    const uint32_t seq = nextSeq();
    publishProgram(seq, program);
    const SetProgramCmd c{program, seq};
    pushCommand(kCmdSetProgram, &c, sizeof c);
    settle();
}

VstInt32 VstXSynth::getProgram() { return programCell.asInt(); }

void VstXSynth::previousProgram() {
    const VstInt32 current = getProgram();
    if (current > 0) setProgram(current - 1);
}

void VstXSynth::nextProgram() {
    const VstInt32 current = getProgram();
    if (current < kNumPrograms - 1) setProgram(current + 1);
}

void VstXSynth::setProgramName(char* name) {
    if (name == nullptr) return;
    std::lock_guard<std::mutex> lock(uiMutex);
    // Hosts hold program names to 24 characters; longer text is cut there.
    SetProgramNameCmd c{programCell.asInt(), {}};
    for (int i = 0; i < kVstMaxProgNameLen && name[i] != 0; ++i) c.name[i] = name[i];
    std::memcpy(shadowBank[c.program].name, c.name, sizeof c.name);
    pushCommand(kCmdSetProgramName, &c, sizeof c);
    settle();
}

void VstXSynth::getProgramName(char* name) {
    if (name == nullptr) return;
    std::lock_guard<std::mutex> lock(uiMutex);
    vstCopyString(name, shadowBank[programCell.asInt()].name, kVstMaxProgNameLen + 1);
}

bool VstXSynth::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    if (text == nullptr || index < 0 || index >= kNumPrograms) return false;
    std::lock_guard<std::mutex> lock(uiMutex);
    vstCopyString(text, shadowBank[index].name, kVstMaxProgNameLen + 1);
    return true;
}

bool VstXSynth::copyProgram(VstInt32 destination) {
    if (destination < 0 || destination >= kNumPrograms) return false;
    std::lock_guard<std::mutex> lock(uiMutex);
    const CopyProgramCmd c{programCell.asInt(), destination};
    shadowBank[c.destination] = shadowBank[c.source];
    pushCommand(kCmdCopyProgram, &c, sizeof c);
    settle();
    return true;
}

VstInt32 VstXSynth::getChunk(void** data, bool /*isPreset*/) {
    if (data == nullptr) return 0;
    std::lock_guard<std::mutex> lock(uiMutex);
    // The live values go into the current record first, so a reload restores them.
    StoreLiveValuesCmd c{programCell.asInt(), {}};
    for (int i = 0; i < kHostParamCount; ++i) {
        c.values[i] = paramMirror[i].asFloat();
        shadowBank[c.program].values[i] = c.values[i];
    }
    pushCommand(kCmdStoreLiveValues, &c, sizeof c);
    ChunkSettings s;
    s.currentProgram = c.program;
    s.bendRange = bendRangeCell.asInt();
    s.keptSettingA = keptACell.asInt();
    s.polyphony = polyphonyCell.asInt();
    s.keptSettingB = keptBCell.asInt();
    s.optionByte = static_cast<uint8_t>(optionCell.bits());
    writeChunk(chunkBuffer.get(), s, shadowBank);
    settle();
    *data = chunkBuffer.get();
    return kChunkSize;
}

VstInt32 VstXSynth::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/) {
    if (data == nullptr || byteSize <= 0) return kChunkSize;
    std::lock_guard<std::mutex> lock(uiMutex);
    LoadChunkCmd c{};
    if (!readChunk(static_cast<const uint8_t*>(data), byteSize, shadowBank, c.settings)) return kChunkSize;
    c.seq = nextSeq();
    const ChunkSettings& s = c.settings;
    if (s.currentProgram >= 0 && s.currentProgram < kNumPrograms) publishProgram(c.seq, s.currentProgram);
    polyphonyCell.publish(c.seq, static_cast<uint32_t>(s.polyphony));
    bendRangeCell.publish(c.seq, static_cast<uint32_t>(s.bendRange));
    keptACell.publish(c.seq, static_cast<uint32_t>(s.keptSettingA));
    keptBCell.publish(c.seq, static_cast<uint32_t>(s.keptSettingB));
    optionCell.publish(c.seq, s.optionByte);
    pushCommand(kCmdLoadChunk, &c, sizeof c, shadowBank, sizeof shadowBank);
    settle();
    return kChunkSize;
}
