// The engine's generic part: sample rate (Hz), pitch bend, polyphony and the
// parameter value store (normalised values 0..1). The engine's thread only,
// between render calls.
#pragma once

#include <cstdint>
#include <memory>

#include "ProgramRecord.h"

class Module {
public:
    Module() = default;
    virtual ~Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Creates the store (capacity count + 64, zeroed) and copies count values
    // from initial when given.
    virtual void initParameters(int32_t count, const float* initial);
    // setParameter(i, paramValue(i)) for each of the count values initParameters took.
    virtual void refreshParameters();
    // Maps one normalised value into the working fields; never writes the store.
    virtual void setParameter(int32_t index, float value) = 0;
    virtual void setSampleRate(double rate) { sampleRateHz = static_cast<float>(rate); }
    virtual void reset() {}
    virtual void setProgram(int32_t index) = 0;
    virtual ProgramRecord* getPrograms() = 0;
    virtual void setPolyphony(int32_t count) = 0;

    // What the store and the shell's settings hold now, and the few the
    // instrument core sets directly. Between render calls.
    float sampleRate() const { return sampleRateHz; }
    float pitchBend() const { return pitchBendUnits; }     // pitch units (1/128 semitone), positive is up
    int32_t polyphony() const { return polyphonyVoices; }  // voices in use, 0..20
    int32_t bendRange() const { return bendRangeSemitones; }
    void setBendRange(int32_t semitones) { bendRangeSemitones = semitones; }  // read by the core only
    int32_t currentProgram() const { return currentProgramIndex; }
    uint8_t sustainPedal() const { return sustainPedalValue; }
    void storeSustainPedal(uint8_t value) { sustainPedalValue = value; }  // controller 64's value
    uint8_t optionByte() const { return optionByteValue; }
    void setOptionByte(uint8_t value) { optionByteValue = value; }  // carried for the state chunk
    int32_t paramCapacity() const { return paramStoreCapacity; }
    // Entry index of the store, 0 .. paramCapacity() - 1; storing does not map it.
    float paramValue(int32_t index) const { return paramStore[static_cast<size_t>(index)]; }
    void storeParamValue(int32_t index, float value) { paramStore[static_cast<size_t>(index)] = value; }

protected:
    float sampleRateHz = 0.0f;
    float pitchBendUnits = 0.0f;  // pitch units (1/128 semitone), positive is up
    int32_t paramStoreCount = 0;
    int32_t polyphonyVoices = 0;     // voices in use, 0..20
    int32_t bendRangeSemitones = 0;  // read by the shell only
    int32_t currentProgramIndex = 0;
    uint8_t sustainPedalValue = 0;
    uint8_t optionByteValue = 0;
    std::unique_ptr<float[]> paramStore;  // paramStoreCapacity entries
    int32_t paramStoreCapacity = 0;
};
