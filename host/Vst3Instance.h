// One VST 3 plug-in as a host drives it: the bundle's binary loaded and its
// module entered, the first audio module class of its factory created and
// initialised, its controller (the component itself, or a class of its own),
// and the calls of a session: set-up, activation, process with events and
// parameter changes, state through our stream, programs, the view.
// Threads follow VST 3: everything on the host's main thread except
// process(), which is the audio thread's; the kit adds no locks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "Vst3Objects.h"

namespace hostkit {

class Vst3Instance {
public:
    Vst3Instance();
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    // Loads and initialises; false with error() set (one line) otherwise.
    bool open(const std::string& bundle);
    const std::string& error() const { return lastError; }
    // Instead of open: a factory of this process (a test linked with the
    // face); `label` names it in errors.
    bool openFactory(v3_plugin_factory** factory, const std::string& label);

    // The class the instance is, and the factory's vendor.
    std::string name, vendor, category, subCategories, version;
    v3_tuid classId{};

    // setupProcessing (rate, largest block), then the output bus set active; before activate.
    bool setup(double sampleRate, int32_t maxBlock, int32_t mode = V3_REALTIME);
    bool setActive(bool active);
    bool setProcessing(bool processing);
    bool active() const { return isActive; }
    bool processing() const { return isProcessing; }

    // What the next process call carries. Audio thread (or before it starts).
    Vst3EventList events{4096};
    Vst3ParameterChanges changes{512, 256};
    // A MIDI message as hosts turn it into VST 3: notes as note events,
    // controllers and pitch bend through the controller's MIDI mapping,
    // program changes as the program-change parameter. False when it has no
    // VST 3 form for this plug-in.
    bool addMidi(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2);
    // Renders frames into outputs[0..outputChannels) (the inputs silent) with
    // the events and changes added since the last call, then clears them.
    v3_result process(float** outputs, int32_t frames);
    int32_t outputChannels() const { return outputs; }

    // The controller's parameters in its order.
    int32_t parameterCount() const;
    bool parameterInfo(int32_t index, v3_param_info& info) const;
    int32_t indexOfId(v3_param_id id) const;
    std::string parameterText(v3_param_id id, double value) const;
    bool parameterFromText(v3_param_id id, const std::string& text, double& value) const;
    double parameter(v3_param_id id) const;
    // The controller's value and, while processing, a change at offset 0 of the next block, as hosts do.
    void setParameter(v3_param_id id, double value);

    // The program list of the root unit: its programs' names and the program-change parameter.
    int32_t programCount() const;
    std::string programName(int32_t index) const;
    bool hasProgramParameter() const { return programParameter >= 0; }
    v3_param_id programParameterId() const { return static_cast<v3_param_id>(programParameter); }

    // The component's state through our stream (then the controller's,
    // which follows it as hosts do on load).
    bool saveState(std::vector<uint8_t>& bytes) const;
    // readLimit, failAfter: as Vst3Stream's.
    v3_result loadState(const std::vector<uint8_t>& bytes, int32_t readLimit = 0, int64_t failAfter = -1);

    // The controller's view, or null; released by the caller (vst3::release).
    v3_plugin_view** createView() const;

    Vst3ComponentHandler handler;  // the controller's edits
    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
    v3_unit_information** units = nullptr;
    v3_midi_mapping** midiMapping = nullptr;

private:
    void close();

    PluginLibrary library;
    Vst3HostApplication application{"Tarvik host kit"};
    bool separateController = false;
    bool isActive = false, isProcessing = false;
    int32_t outputs = 0;
    int32_t programParameter = -1;
    int32_t programListId = -1;
    double rate = 44100.0;
    std::string lastError;
};

}  // namespace hostkit
