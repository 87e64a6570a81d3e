// The plug-in object the host talks to.
#pragma once

#include "AudioEffectX.h"
#include "Tarvik850.h"

class VstXSynth : public AudioEffectX, public EngineOwner {
public:
    explicit VstXSynth(audioMasterCallback audioMaster);
    ~VstXSynth() override;

    void setSampleRate(float rate) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1; }
    VstInt32 canDo(char* text) override;

    // EngineOwner: a program selection's values come back through here.
    void applyParameter(int32_t index, float value) override { setParameter(index, value); }

    Tarvik850 engine;
    ProgramRecord* programs;
};
