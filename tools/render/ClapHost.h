// One CLAP instrument loaded from a .clap file for tarvik-render: activated
// for the render's rate and block size, fed the song's MIDI in the MIDI
// dialect, its parameters set through a flush before processing and its state
// loaded and saved as the VST 2.4 face's chunk. Single-threaded: every call
// comes from the render thread, which is the plug-in's main and audio thread.
#pragma once

#include <string>
#include <vector>

#include "ClapInstance.h"
#include "RenderTarget.h"

class ClapHost : public RenderTarget {
public:
    // Loads and activates the plug-in; throws HostError with one line when it cannot.
    ClapHost(const std::string& path, int sampleRate, int blockSize);
    ~ClapHost() override;
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    int numInputs() const override { return 0; }
    int numOutputs() const override { return channels; }
    void start() override;
    void stop() override;
    void setSamplePosition(int64_t frame) override { position = frame; }
    void processEvents(VstEvents* events) override;
    void process(float** inputs, float** outputs, int frames) override;

    std::string name() const;
    std::string vendor() const;
    std::string id() const;
    int numParams() const { return static_cast<int>(params.size()); }
    std::string paramName(int index) const { return params[static_cast<size_t>(index)].name; }
    std::string paramDisplay(int index) const;
    // The value as 0..1 of the parameter's range, and set from one (stepped ones to the nearest step).
    double normalised(int index) const;
    void setNormalised(int index, double value);

    // The stepped parameter named "Program", whose value texts are the program names; none: 0 programs.
    int numPrograms() const;
    int currentProgram() const;
    std::string programName(int index) const;
    void setProgram(int index);

    // Exact name first, then a unique case-insensitive match, then a decimal index; -1 if none.
    int findParameter(const std::string& nameOrIndex) const;
    int findProgram(const std::string& nameOrIndex) const;

    // The plug-in's state; both throw std::runtime_error with one line when the plug-in refuses.
    std::vector<uint8_t> state() const;
    void loadState(const std::vector<uint8_t>& bytes) const;

private:
    void setPlain(clap_id id, double value);

    hostkit::ClapInstance instance;
    std::vector<clap_param_info_t> params;
    int programParam = -1;
    int channels = 2;
    int sampleRate;
    int blockSize;
    int64_t position = 0;
    hostkit::ClapEventList events;
};

// Whether tarvik-render takes the file for a CLAP plug-in (by its extension).
bool isClapPath(const std::string& path);
