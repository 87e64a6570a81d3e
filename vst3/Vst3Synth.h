// The VST 3 face: one object that is the component, its audio processor and
// its edit controller, each call mapped onto the instrument core. One object
// because the core already is the single home of every value and of the
// state, safe between the host's threads (Instrument.h): a separate
// controller would only keep a second copy in step over messages.
//
// Threads, as VST 3 has them: process() on the host's audio thread; every
// other call on its main (UI) thread. The audio side is in Vst3Process.cpp,
// the COM vtables in Vst3Com.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Instrument.h"
#include "Vst3Abi.h"
#include "Vst3Ids.h"

class Vst3View;
class LinkedPanel;

class Vst3Synth final : private InstrumentListener {
public:
    Vst3Synth();
    ~Vst3Synth() override;
    Vst3Synth(const Vst3Synth&) = delete;
    Vst3Synth& operator=(const Vst3Synth&) = delete;

    // --- FUnknown. Any thread. The interface the iid names, referenced, or null.
    void* query(const v3_tuid iid);
    uint32_t addReference() { return ++references; }
    uint32_t dropReference();  // deletes the object at zero
    // The IComponent pointer the factory hands out.
    void* componentInterface() { return &componentSlot; }

    // --- IComponent. Main thread.
    int32_t busCount(int32_t mediaType, int32_t direction) const;
    v3_result busInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const;
    v3_result setActive(bool active);
    v3_result setState(v3_bstream** stream);
    v3_result getState(v3_bstream** stream);

    // --- IAudioProcessor. setupProcessing and setProcessing: main thread.
    v3_result setBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                                 const v3_speaker_arrangement* outputs, int32_t outputCount);
    v3_result busArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const;
    v3_result setupProcessing(const v3_process_setup* setup);
    v3_result setProcessing(bool processing);
    // Audio thread.
    v3_result process(v3_process_data* data);

    // --- IEditController. Main thread (the values also from any thread).
    int32_t parameterCount() const { return static_cast<int32_t>(parameterIds.size()); }
    // The texts written into the host's 128-character strings are at most:
    // a title of Instrument::kLongestNameText characters ("MIDI CC 127" for
    // a proxy, 11); a value's Instrument::kLongestValueText, a program name's
    // kProgramNameChars (24).
    v3_result parameterInfo(int32_t index, v3_param_info* info) const;
    v3_result textOf(v3_param_id id, double value, v3_str_128 text) const;
    v3_result valueOf(v3_param_id id, const int16_t* text, double* value) const;
    double normalised(v3_param_id id) const;
    v3_result setNormalised(v3_param_id id, double value);
    v3_result setComponentHandler(v3_component_handler** handler);
    void* createView(const char* name);

    // --- IMidiMapping.
    v3_result controllerAssignment(int32_t bus, int16_t channel, int16_t controller, v3_param_id* id) const;

    // --- IUnitInfo: one root unit with the factory program list.
    v3_result unitInfo(int32_t index, v3_unit_info* info) const;
    v3_result programListInfo(int32_t index, v3_program_list_info* info) const;
    v3_result programName(int32_t listId, int32_t program, v3_str_128 name);  // at most 24 characters

    // A view is attached to the host's window, or leaves it. Main thread.
    void viewOpened(Vst3View* view);
    void viewClosed(Vst3View* view);

    Instrument instrument;
    std::unique_ptr<LinkedPanel> panel;  // lives as long as the object; views open and close it

    struct Slot {
        const void* vtable;
        Vst3Synth* owner;
    };

private:
    // InstrumentListener: the panel's own edits, to the host.
    void beginEdit(int32_t index) override;
    void performEdit(int32_t index, float value) override;
    void endEdit(int32_t index) override;
    void updateDisplay() override;
    bool resizeWindow(int32_t width, int32_t height) override;

    bool isProxy(v3_param_id id) const;
    // One point of a parameter change at offset within the block, or a controller's at once. Audio thread.
    void applyPoint(v3_param_id id, int32_t offset, double value);
    void applyEvent(const v3_event& event);
    // Renders into the host's buffers, or into scratch when it gave fewer than two. Audio thread.
    void render(v3_audio_bus_buffers* outputs, int32_t outputBuses, int32_t frames);

    Slot componentSlot, processorSlot, controllerSlot, mappingSlot, unitSlot;
    std::atomic<uint32_t> references{1};
    std::vector<v3_param_id> parameterIds;  // the host's order: 0..58, the program, the hidden controllers
    float defaults[kHostParamCount];        // the values a new instance starts with
    std::atomic<float> proxyValues[vst3::kPitchBendController + 1];
    std::atomic<bool> processing{false};
    v3_component_handler** handler = nullptr;
    Vst3View* openView = nullptr;
    static constexpr int32_t kScratchFrames = 1024;
    std::unique_ptr<float[]> scratch;  // 2 x kScratchFrames, for hosts that give no stereo output
};
