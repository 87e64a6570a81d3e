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
    // setParameter(i, paramValues[i]) for i = 0 .. paramCount - 1.
    virtual void refreshParameters();
    // Maps one normalised value into the working fields; never writes the store.
    virtual void setParameter(int32_t index, float value) = 0;
    virtual void setSampleRate(double rate) { sampleRate = static_cast<float>(rate); }
    virtual void reset() {}
    virtual void setProgram(int32_t index) = 0;
    virtual ProgramRecord* getPrograms() = 0;
    virtual void setPolyphony(int32_t count) = 0;

    float sampleRate = 0.0f;
    float pitchBend = 0.0f;  // pitch units (1/128 semitone), positive is up
    int32_t paramCount = 0;
    int32_t polyphony = 0;  // voices in use, 0..20
    int32_t bendRange = 0;  // semitones; read by the shell only
    int32_t currentProgram = 0;
    uint8_t sustainPedal = 0;
    uint8_t optionByte = 0;
    std::unique_ptr<float[]> paramValues;  // paramCount + 64 entries
    int32_t paramCapacity = 0;
};
