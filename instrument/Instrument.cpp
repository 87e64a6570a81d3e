#include "Instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Commands.h"
#include "FactoryBank.h"

namespace {

uint32_t bitsOf(float v) { return SharedCell::toBits(v); }

// Float-to-int truncation toward zero, saturating instead of overflowing.
int32_t truncSaturated(double x) {
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// What the engine makes of indices 65 and 66, shown to readers until the
// engine's own result replaces it.
double settingCount(float x) { return static_cast<double>(100.01f) * x; }
uint32_t predictedPolyphony(float x) {
    return static_cast<uint32_t>(
        std::clamp(truncSaturated(settingCount(x)), kMinChunkPolyphony, kMaxChunkPolyphony));
}
uint32_t predictedBendRange(float x) {
    return static_cast<uint32_t>(
        std::clamp(truncSaturated(settingCount(x)), kMinChunkBendRange, kMaxChunkBendRange));
}

// The editor's wheel position 0..1 as a 14-bit bend: 0.5 is exactly the
// centre 8192, 0 full down (0), 1 full up (16383).
int32_t wheelBend(float position) {
    const double v = position < 0.0f ? 0.0 : (position > 1.0f ? 1.0 : position);
    if (v <= 0.5) return static_cast<int32_t>(std::lround(v * 2.0 * 8192.0));
    return 8192 + static_cast<int32_t>(std::lround((v - 0.5) * 2.0 * 8191.0));
}

// A record bigger than the ring could never be pushed.
static_assert(2 * (sizeof(CommandRing::Header) + sizeof(LoadChunkCmd) +
                   sizeof(ProgramRecord) * kNumPrograms) <=
                  CommandRing::kCapacity,
              "two whole-bank loads must fit the command ring");

}  // namespace

Instrument::Instrument()
    : engine(factoryBank()),
      programs(engine.getPrograms()),
      queuedEvents(new QueuedEvent[kEventQueueCapacity]()),
      stateBuffer(new uint8_t[kChunkSize + kExtensionSize]()),
      scratchLeft(new float[kAccumulatePiece]()),
      scratchRight(new float[kAccumulatePiece]()) {
    defaultParamControllers(paramController);
    defaultControllerParams(controllerParam);
    for (auto& p : learned) p.store(kNoController, std::memory_order_relaxed);

    std::memcpy(static_cast<void*>(shadowBank), programs, sizeof shadowBank);
    for (int i = 0; i < kParamStoreSize && i < engine.paramCapacity(); ++i)
        paramMirror[i].publish(0, bitsOf(engine.paramValue(i)));
    programCell.publish(0, 0);
    polyphonyCell.publish(0, static_cast<uint32_t>(engine.polyphony()));
    bendRangeCell.publish(0, static_cast<uint32_t>(engine.bendRange()));
    keptACell.publish(0, static_cast<uint32_t>(engine.keptSettingA()));
    keptBCell.publish(0, static_cast<uint32_t>(engine.keptSettingB()));
    optionCell.publish(0, engine.optionByte());
}

Instrument::~Instrument() = default;

void Instrument::setSampleRate(float rate) {
    // A rate the engine could build no tables for is ignored.
    if (!std::isfinite(rate) || rate <= 0.0f) return;
    std::lock_guard<std::mutex> lock(uiMutex);
    const SetSampleRateCmd c{rate};
    pushCommand(kCmdSetSampleRate, &c, sizeof c);
    settle();
}

float Instrument::heldValue(int32_t index, float value) {
    if (index != kPolyphonyIndex && index != kBendRangeIndex)
        return std::clamp(value, 0.0f, highestValue(index));
    const int32_t low = index == kPolyphonyIndex ? kMinChunkPolyphony : kMinChunkBendRange;
    const int32_t high = index == kPolyphonyIndex ? kMaxChunkPolyphony : kMaxChunkBendRange;
    const int32_t count = truncSaturated(settingCount(value));
    if (count >= low && count <= high) return value;
    // The middle of the nearest end's step, as typed counts are read.
    return static_cast<float>((std::clamp(count, low, high) + 0.5) * 0.01);
}

void Instrument::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kParamStoreSize || !std::isfinite(value)) return;
    value = heldValue(index, value);
    if (onAudioThread()) {
        paramMirror[index].update(bitsOf(value));
        if (engineLock.tryAcquireAudio()) {
            drainCommands();
            applyParameter(index, value);
            engineLock.release();
        } else {
            queueEvent(QueuedEvent{0, kDeferredParameter, 0, 0, static_cast<int16_t>(index), value}, false);
        }
        return;
    }
    std::lock_guard<std::mutex> lock(uiMutex);
    const uint32_t seq = nextSeq();
    paramMirror[index].publish(seq, bitsOf(value));
    if (index == kPolyphonyIndex) polyphonyCell.publish(seq, predictedPolyphony(value));
    if (index == kBendRangeIndex) bendRangeCell.publish(seq, predictedBendRange(value));
    const SetParameterCmd c{index, value, seq};
    pushCommand(kCmdSetParameter, &c, sizeof c);
    settle();
}

float Instrument::parameter(int32_t index) const {
    if (index < 0 || index >= kParamStoreSize) return 0.0f;
    return paramMirror[index].asFloat();
}

void Instrument::setWheel(float position) {
    setParameter(kPitchWheelIndex, position);
    if (!std::isfinite(position)) return;
    // The wheel's position becomes the engine's bend at once, without moving
    // the wheel a second time.
    const int32_t bend = wheelBend(position);
    const BendCmd c{bend & 0x7F, bend >> 7};
    if (onAudioThread()) {
        if (engineLock.tryAcquireAudio()) {
            drainCommands();
            ownerBend(c.lsb, c.msb, false);
            engineLock.release();
        } else {
            queueEvent(QueuedEvent{0, kDeferredWheelBend, static_cast<uint8_t>(c.lsb),
                                   static_cast<uint8_t>(c.msb), 0, 0.0f},
                       false);
        }
        return;
    }
    std::lock_guard<std::mutex> lock(uiMutex);
    pushCommand(kCmdBend, &c, sizeof c);
    settle();
}

void Instrument::playNote(int32_t key, int32_t velocity) {
    std::lock_guard<std::mutex> lock(uiMutex);
    const NoteCmd c{key, velocity};
    pushCommand(kCmdNote, &c, sizeof c);
    settle();
}

void Instrument::panelEdit(int32_t index, float value) {
    if (index == kPitchWheelIndex)
        setWheel(value);
    else
        setParameter(index, value);
    if (panelListener != nullptr) panelListener->performEdit(index, value);
}

void Instrument::panelBeginEdit(int32_t index) {
    if (panelListener != nullptr) panelListener->beginEdit(index);
}

void Instrument::panelEndEdit(int32_t index) {
    if (panelListener != nullptr) panelListener->endEdit(index);
}

void Instrument::panelUpdateDisplay() {
    if (panelListener != nullptr) panelListener->updateDisplay();
}

bool Instrument::panelResize(int32_t width, int32_t height) {
    return panelListener != nullptr && panelListener->resizeWindow(width, height);
}

int32_t Instrument::parameterOfController(int32_t controller) const {
    return controller >= 0 && controller < kMidiControllers ? controlledParameter(controller) : kNoController;
}

int32_t Instrument::controllerOfParameter(int32_t index) const {
    return index >= 0 && index < kHostParamCount ? paramController[index] : kNoController;
}

void Instrument::renderSlice(int32_t frames, float* const outputs[2]) { engine.render(frames, outputs); }

// Notes start at offset 0 of the coming slice; a note-off's velocity is dropped.
void Instrument::noteEvent(int8_t key, int8_t velocity, bool on) {
    if (on)
        engine.noteOn(key, velocity, 0);
    else
        engine.noteOff(key, 0, 0);
}
