// The CLAP plug-in object: the host's calls, events, state and panel
// translated onto the instrument core, and nothing else. Which thread makes
// each call is CLAP's rule, written on each declaration; the core's own rules
// (Instrument.h) do the rest.
#pragma once

#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/plugin.h>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>

#include "ClapExtensions.h"
#include "GestureQueue.h"
#include "Instrument.h"
#include "InstrumentListener.h"

namespace clapface {

class ClapPanel;

// The plug-in's CLAP id, which hosts keep in their projects.
inline constexpr char kClapId[] = "com.morvath-audio.tarvik";

class ClapSynth final : private InstrumentListener {
public:
    // The plug-in record's desc is the factory's one descriptor.
    static const clap_plugin_descriptor_t* descriptor();
    // A new plug-in for host; the host destroys it through the record.
    static const clap_plugin_t* create(const clap_host_t* host);
    // Our object behind a record the host passes, or null when the record is not ours.
    static ClapSynth* of(const clap_plugin_t* plugin);

    // Main thread.
    bool init();
    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    const void* extension(const char* id) const;
    void onMainThread();

    // Audio thread.
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process(const clap_process_t* process);

    // params: main thread, flush also the audio thread while active and not processing.
    double value(clap_id id) const;
    // At most Instrument::kLongestValueText characters (a program's name:
    // kProgramNameChars) and a terminator, never more than size bytes.
    bool valueToText(clap_id id, double value, char* text, uint32_t size);
    bool textToValue(clap_id id, const char* text, double* value);
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);

    // state: main thread. Save gives the VST 2.4 face's chunk bytes; load reads the stream to its end
    // and refuses, changing nothing, when it fails, runs beyond any state or the core refuses the bytes.
    bool save(const clap_ostream_t* stream);
    bool load(const clap_istream_t* stream);

    Instrument& core() { return instrument; }
    const clap_host_t* host() const { return clapHost; }
    ClapPanel* panel() const { return panelWindow.get(); }
    std::unique_ptr<ClapPanel>& panelSlot() { return panelWindow; }
    // The host's extension, or null (init asks for them).
    const clap_host_params_t* hostParams() const { return params; }
    template <typename T>
    const T* hostExtension(const char* id) const {
        return clapHost->get_extension != nullptr
                   ? static_cast<const T*>(clapHost->get_extension(clapHost, id))
                   : nullptr;
    }

private:
    explicit ClapSynth(const clap_host_t* host);
    ~ClapSynth() override;
    static void destroyRecord(const clap_plugin_t* plugin);

    // Events of one process call or flush; `frames` 0: apply at once (flush).
    void takeEvents(const clap_input_events_t* in, uint32_t frames);
    void takeEvent(const clap_event_header_t* event, uint32_t frames);
    void note(uint32_t time, uint8_t status, int16_t channel, int16_t key, uint8_t velocity);
    void parameterEvent(uint32_t time, clap_id id, double plain, bool timed);
    void giveGestures(const clap_output_events_t* out);
    void noticeProgram();

    // InstrumentListener: the panel's edits, panel's UI thread (the host's main thread).
    void beginEdit(int32_t index) override;
    void performEdit(int32_t index, float value) override;
    void endEdit(int32_t index) override;
    void updateDisplay() override;
    bool resizeWindow(int32_t width, int32_t height) override;
    void tellHost(const Gesture& gesture);

    clap_plugin_t record;
    const clap_host_t* clapHost;
    const clap_host_params_t* params = nullptr;
    const clap_host_state_t* state = nullptr;
    Instrument instrument;
    GestureQueue gestures;
    std::unique_ptr<ClapPanel> panelWindow;
    std::atomic<bool> isActive{false};
    std::atomic<bool> isProcessing{false};
    std::atomic<int32_t> shownProgram{0};  // the program the host last heard of
    std::bitset<128 * 16> held;            // keys down per channel (audio thread), for wildcard note-offs
};

}  // namespace clapface
