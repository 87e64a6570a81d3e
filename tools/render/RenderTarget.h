// What the render loop drives, whatever the plug-in's format: a VST 2.4
// plug-in (VstHost.h) or a CLAP one (ClapHost.h). Single-threaded.
#pragma once

#include <cstdint>

#include "VstAbi.h"

class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    virtual int numInputs() const = 0;
    virtual int numOutputs() const = 0;
    // Around a render: the plug-in is made ready to process, and stopped again.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Transport position of the next block, in frames since the start of the render.
    virtual void setSamplePosition(int64_t frame) = 0;
    // The MIDI events of the next block (deltaFrames within it).
    virtual void processEvents(VstEvents* events) = 0;
    // Replaces outputs[0..numOutputs) with the next frames; inputs are silent.
    virtual void process(float** inputs, float** outputs, int frames) = 0;
};
