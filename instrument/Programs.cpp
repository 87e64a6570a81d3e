// Programs and the state: what the host and the panel see of the bank.
// The shadow bank answers at once; the engine's bank follows through commands.
#include <algorithm>
#include <cstring>

#include "Commands.h"
#include "FactoryBank.h"
#include "Instrument.h"

void Instrument::setProgram(int32_t program) {
    if (program < 0 || program >= kNumPrograms) return;
    if (onAudioThread()) {
        if (engineLock.tryAcquireAudio()) {
            drainCommands();
            ownerSetProgram(program);
            engineLock.release();
        } else {
            queueEvent(QueuedEvent{0, kDeferredProgram, 0, 0, static_cast<int16_t>(program), 0.0f}, false);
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

int32_t Instrument::program() const { return programCell.asInt(); }

void Instrument::previousProgram() {
    const int32_t current = program();
    if (current > 0) setProgram(current - 1);
}

void Instrument::nextProgram() {
    const int32_t current = program();
    if (current < kNumPrograms - 1) setProgram(current + 1);
}

namespace {

// At most size - 1 characters of source, terminated.
void copyName(char* text, const char* source, size_t size) {
    size_t i = 0;
    for (; i + 1 < size && source[i] != 0; ++i) text[i] = source[i];
    text[i] = 0;
}

}  // namespace

void Instrument::setProgramName(const char* name) {
    if (name == nullptr) return;
    std::lock_guard<std::mutex> lock(uiMutex);
    // Hosts hold program names to 24 characters; longer text is cut there.
    SetProgramNameCmd c{programCell.asInt(), {}};
    for (int i = 0; i < kProgramNameChars && name[i] != 0; ++i) c.name[i] = name[i];
    std::memcpy(shadowBank[c.program].name, c.name, sizeof c.name);
    pushCommand(kCmdSetProgramName, &c, sizeof c);
    settle();
}

bool Instrument::programName(int32_t index, char* text, size_t size) {
    if (text == nullptr || size == 0 || index < 0 || index >= kNumPrograms) return false;
    std::lock_guard<std::mutex> lock(uiMutex);
    copyName(text, shadowBank[index].name, size);
    return true;
}

bool Instrument::copyProgram(int32_t destination) {
    if (destination < 0 || destination >= kNumPrograms) return false;
    std::lock_guard<std::mutex> lock(uiMutex);
    const CopyProgramCmd c{programCell.asInt(), destination};
    shadowBank[c.destination] = shadowBank[c.source];
    pushCommand(kCmdCopyProgram, &c, sizeof c);
    settle();
    return true;
}

// Under uiMutex: the header's settings as readers see them now.
ChunkSettings Instrument::currentSettings() const {
    ChunkSettings s;
    s.currentProgram = programCell.asInt();
    s.bendRange = bendRangeCell.asInt();
    s.keptSettingA = keptACell.asInt();
    s.polyphony = polyphonyCell.asInt();
    s.keptSettingB = keptBCell.asInt();
    s.optionByte = static_cast<uint8_t>(optionCell.bits());
    return s;
}

size_t Instrument::saveState(const uint8_t*& data) {
    std::lock_guard<std::mutex> lock(uiMutex);
    // The live values go into the current record first, so a reload restores them.
    StoreLiveValuesCmd c{programCell.asInt(), {}};
    for (int i = 0; i < kHostParamCount; ++i) {
        c.values[i] = paramMirror[i].asFloat();
        shadowBank[c.program].values[i] = c.values[i];
    }
    pushCommand(kCmdStoreLiveValues, &c, sizeof c);
    writeChunk(stateBuffer.get(), currentSettings(), shadowBank);
    // With every player's setting at its default the state keeps the plain layout, byte for byte.
    const size_t extension = writeExtension(stateBuffer.get() + kChunkSize, playingSettings());
    settle();
    data = stateBuffer.get();
    return kChunkSize + extension;
}

StateLoad Instrument::loadState(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0) return {false, "the state is empty"};
    if (size < static_cast<size_t>(kChunkHeaderSize)) return {false, "the state is shorter than its header"};
    std::lock_guard<std::mutex> lock(uiMutex);
    ChunkSettings settings;
    // Nothing past the bank is read, so a longer state is read as its first bytes.
    const auto readable = static_cast<int32_t>(std::min<size_t>(size, 0x7fffffff));
    readChunk(data, readable, shadowBank, settings);
    pushBank(settings);
    // A state without the extension (today's plain layout, the older one)
    // means no taught controllers, the pedal on and 12-TET.
    PlayingSettings playing;
    readStateExtension(data, size, playing);
    cancelLearn();
    applyPlayingSettings(playing, true);
    return {true, ""};
}

void Instrument::pushBank(const ChunkSettings& settings) {
    LoadChunkCmd c{};
    c.settings = settings;
    c.seq = nextSeq();
    const ChunkSettings& s = c.settings;
    if (s.currentProgram >= 0 && s.currentProgram < kNumPrograms) publishProgram(c.seq, s.currentProgram);
    polyphonyCell.publish(c.seq, static_cast<uint32_t>(s.polyphony));
    bendRangeCell.publish(c.seq, static_cast<uint32_t>(s.bendRange));
    keptACell.publish(c.seq, static_cast<uint32_t>(s.keptSettingA));
    keptBCell.publish(c.seq, static_cast<uint32_t>(s.keptSettingB));
    optionCell.publish(c.seq, s.optionByte);
    pushCommand(kCmdLoadChunk, &c, sizeof c, shadowBank, sizeof shadowBank);
}

void Instrument::revertProgram() {
    std::lock_guard<std::mutex> lock(uiMutex);
    const ChunkSettings s = currentSettings();
    shadowBank[s.currentProgram] = factoryBank()[s.currentProgram];
    pushBank(s);
    settle();
}

void Instrument::revertBank() {
    std::lock_guard<std::mutex> lock(uiMutex);
    std::copy_n(factoryBank(), kNumPrograms, shadowBank);
    pushBank(currentSettings());
    settle();
}
