// The CLAP face through its entry, as the host kit drives it: what it
// publishes, its parameters and texts, its state against the VST 2.4 face's
// chunk, the panel's gestures on the output queue, and hostile hosts.
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ClapExtensions.h"
#include "ClapInstance.h"
#include "ClapParams.h"
#include "ClapSynth.h"
#include "SettingsHome.h"
#include "TestHost.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace {

const std::string kSettingsHome = testsupport::ownSettingsHome("tarvik-clap-settings");

// Our declaration of the extension the installed headers leave out, against its published layout.
TEST(ClapAbi, PosixFdSupportHasItsPublishedIdAndLayout) {
    EXPECT_STREQ(CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support");
    EXPECT_EQ(CLAP_POSIX_FD_READ | CLAP_POSIX_FD_WRITE | CLAP_POSIX_FD_ERROR, 7);
    EXPECT_EQ(CLAP_POSIX_FD_WRITE, 2);
    EXPECT_EQ(sizeof(clap_plugin_posix_fd_support_t), sizeof(void*));
    EXPECT_EQ(sizeof(clap_host_posix_fd_support_t), 3 * sizeof(void*));
    EXPECT_EQ(offsetof(clap_host_posix_fd_support_t, unregister_fd), 2 * sizeof(void*));
}

struct Face {
    using Samples = std::vector<float>;
    explicit Face(hostkit::ClapOffers offers = {}) { failure = clap.start(clap_entry, "built-in", offers); }
    clapface::ClapSynth& synth() const { return *clapface::ClapSynth::of(clap.handle()); }
    bool run(double rate = 44100.0, uint32_t maxFrames = 512) {
        return clap.activate(rate, 1, maxFrames) && clap.startProcessing();
    }
    Samples block(uint32_t frames, const hostkit::ClapEventList& events,
                  clap_process_status* status = nullptr) {
        std::vector<float> left(frames, 9.0f), right(frames, 9.0f);
        float* outputs[2] = {left.data(), right.data()};
        const clap_process_status s = clap.process(outputs, 2, frames, events);
        if (status != nullptr) *status = s;
        Samples out;
        for (uint32_t i = 0; i < frames; ++i) {
            out.push_back(left[i]);
            out.push_back(right[i]);
        }
        return out;
    }
    hostkit::ClapInstance clap;
    std::string failure;
};

bool allFinite(const std::vector<float>& s) {
    for (float v : s)
        if (!std::isfinite(v)) return false;
    return true;
}

bool silent(const std::vector<float>& s) {
    for (float v : s)
        if (v != 0.0f) return false;
    return true;
}

TEST(ClapFace, PublishesOneStereoOutputOneNoteInputAndNoLatency) {
    Face face;
    ASSERT_EQ(face.failure, "");
    const clap_plugin_descriptor_t* d = face.clap.descriptor();
    EXPECT_STREQ(d->id, "com.morvath-audio.tarvik");
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f != nullptr; ++f) features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));

    const auto* audio = face.clap.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->count(face.clap.handle(), true), 0u);
    ASSERT_EQ(audio->count(face.clap.handle(), false), 1u);
    clap_audio_port_info_t port{};
    ASSERT_TRUE(audio->get(face.clap.handle(), 0, false, &port));
    EXPECT_EQ(port.channel_count, 2u);
    EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
    EXPECT_FALSE(audio->get(face.clap.handle(), 1, false, &port));

    const auto* notes = face.clap.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(face.clap.handle(), false), 0u);
    ASSERT_EQ(notes->count(face.clap.handle(), true), 1u);
    clap_note_port_info_t note{};
    ASSERT_TRUE(notes->get(face.clap.handle(), 0, true, &note));
    EXPECT_EQ(note.supported_dialects, uint32_t{CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI});

    const auto* latency = face.clap.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(face.clap.handle()), 0u);
    EXPECT_EQ(face.clap.extension("clap.no-such-extension"), nullptr);
}

// The 59 host parameters with the panel's texts and names, stepped where the panel steps, and the
// program as a 60th, stepped over the bank with the program names as its texts.
TEST(ClapFace, ParametersAreTheHostParametersAndTheProgram) {
    Face face;
    TestHost vst;
    ASSERT_EQ(face.clap.paramCount(), 60u);
    int automatable = 0;
    for (uint32_t i = 0; i < 59; ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(face.clap.paramInfo(i, info));
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(info.name, vst.text(effGetParamName, static_cast<VstInt32>(i)));
        if (info.flags & CLAP_PARAM_IS_AUTOMATABLE) ++automatable;
        const int32_t steps = Instrument::parameterSteps(static_cast<int32_t>(i));
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, steps > 0) << info.name;
        EXPECT_EQ(info.max_value, steps > 0 ? steps : 1.0) << info.name;
        // The value as the panel shows it, and the text read back to the same value.
        char shown[32];
        Instrument::parameterText(static_cast<int32_t>(i),
                                  vst.effect->getParameter(vst.effect, static_cast<VstInt32>(i)), shown,
                                  sizeof(shown));
        const double value = face.clap.paramValue(i);
        const std::string text = face.clap.valueText(i, value);
        if (steps == 0)
            EXPECT_EQ(text, shown) << info.name;
        else
            EXPECT_EQ(value, std::round(value)) << info.name;
        double back = -1.0;
        ASSERT_TRUE(face.clap.textToValue(i, text, back)) << text;
        EXPECT_EQ(face.clap.valueText(i, back), text);
    }
    EXPECT_EQ(automatable, 59);
    // The Semi knobs step by the semitones the engine plays, -12 to +12, each step's text reading back
    // as itself; a switch is off and on.
    ASSERT_TRUE(face.run());
    for (int k = 0; k <= 24; ++k) {
        const std::string text = face.clap.valueText(param::kOsc1Semi, k);
        EXPECT_EQ(text, k > 12 ? "+" + std::to_string(k - 12) : std::to_string(k - 12));
        double back = -1;
        EXPECT_TRUE(face.clap.textToValue(param::kOsc1Semi, text, back));
        EXPECT_EQ(back, k);
        hostkit::ClapEventList in(1);
        in.addParamValue(0, param::kOsc1Semi, k);
        face.block(16, in);
        EXPECT_EQ(face.synth().core().engine.oscillatorBank().semi1, k - 12) << text;
        EXPECT_EQ(face.clap.paramValue(param::kOsc1Semi), k);
    }
    EXPECT_NE(face.clap.valueText(param::kDualVoice, 0), face.clap.valueText(param::kDualVoice, 1));

    clap_param_info_t program{};
    ASSERT_TRUE(face.clap.paramInfo(59, program));
    EXPECT_STREQ(program.name, "Program");
    EXPECT_EQ(program.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE),
              uint32_t{CLAP_PARAM_IS_STEPPED});
    EXPECT_EQ(program.max_value, 95.0);
    EXPECT_EQ(face.clap.valueText(program.id, 73), vst.text(effGetProgramNameIndexed, 73));
    double chosen = 0;
    EXPECT_TRUE(face.clap.textToValue(program.id, vst.text(effGetProgramNameIndexed, 73), chosen));
    EXPECT_EQ(chosen, 73.0);
    EXPECT_FALSE(face.clap.paramInfo(60, program));
    EXPECT_FALSE(face.clap.textToValue(program.id, "no such program", chosen));
    EXPECT_FALSE(face.clap.textToValue(3, "not a number", chosen));
}

// Host changes outside processing arrive through flush; out-of-range values land on the range's ends.
TEST(ClapFace, FlushTakesValuesAndProgramsWhenNotProcessing) {
    Face face;
    const struct {
        clap_id id;
        double given, kept;
    } cases[] = {
        {20, 0.25, 0.25},                     // continuous, as given
        {20, 7.0, 1.0},                       // beyond the range
        {20, -3.0, 0.0},                      //
        {20, NAN, 0.0},                       // not a number: the minimum
        {param::kOsc1Semi, 13.4, 13.0},       // a stepped value rounds to its step
        {param::kOsc1Semi, INFINITY, 24.0},   //
        {clapface::kProgramId, 42.0, 42.0},   // the program
        {clapface::kProgramId, 500.0, 95.0},  //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.given));
        hostkit::ClapEventList in(1);
        in.addParamValue(0, c.id, c.given);
        face.clap.flush(in);
        EXPECT_EQ(face.clap.paramValue(c.id), c.kept);
    }
    EXPECT_TRUE(face.clap.outputEvents().received().empty());  // host changes are no gestures
    EXPECT_TRUE(std::isnan(face.clap.paramValue(999)));
}

// The state is the VST face's chunk: the same bytes out, and a VST project's chunk in, bit for bit.
TEST(ClapFace, StateIsTheVstChunkBothWays) {
    TestHost vst;
    vst.dispatch(effSetProgram, 0, 12);
    vst.effect->setParameter(vst.effect, 20, 0.3125f);
    vst.effect->setParameter(vst.effect, param::kPolyphony, 0.08f);
    const std::vector<unsigned char> chunk = vst.chunk();

    Face face;
    std::vector<uint8_t> fresh;
    ASSERT_TRUE(face.clap.saveState(fresh));
    TestHost untouched;
    EXPECT_EQ(fresh, untouched.chunk());

    const std::vector<uint8_t> bytes(chunk.begin(), chunk.end());
    ASSERT_TRUE(face.clap.loadState(bytes, {1, -1}));  // a stream giving a byte at a time
    std::vector<uint8_t> saved;
    ASSERT_TRUE(face.clap.saveState(saved, {7, -1}));  // and taking seven at a time
    EXPECT_EQ(saved, bytes);
    EXPECT_EQ(face.clap.paramValue(clapface::kProgramId), 12.0);
    EXPECT_EQ(face.clap.paramValue(20), 0.3125);
    EXPECT_EQ(face.synth().core().polyphony(), 8);
}

// A stream that fails, or a state that is none, changes nothing; a writer that fails is told.
TEST(ClapFace, BrokenStateStreamsAreRefusedWithNothingChanged) {
    Face face;
    hostkit::ClapEventList in(1);
    in.addParamValue(0, clapface::kProgramId, 30);
    face.clap.flush(in);
    std::vector<uint8_t> before;
    ASSERT_TRUE(face.clap.saveState(before));

    TestHost vst;
    const std::vector<unsigned char> other = vst.chunk();
    const std::vector<uint8_t> bytes(other.begin(), other.end());
    EXPECT_FALSE(face.clap.loadState(bytes, {0, 1000}));                     // an error after 1000 bytes
    EXPECT_FALSE(face.clap.loadState(bytes, {0, 0}));                        // an error at once
    EXPECT_FALSE(face.clap.loadState({}));                                   // nothing
    EXPECT_FALSE(face.clap.loadState(std::vector<uint8_t>(20, 0x55)));       // shorter than a header
    EXPECT_FALSE(face.clap.loadState(std::vector<uint8_t>((2u << 20), 0)));  // more than any state
    std::vector<uint8_t> after;
    ASSERT_TRUE(face.clap.saveState(after));
    EXPECT_EQ(after, before);
    std::vector<uint8_t> cut;
    EXPECT_FALSE(face.clap.saveState(cut, {0, 100}));
}

// The panel's own edits reach the host as gestures: on the output queue of the next process call, or
// through a flush the face asks for while the host is not processing. Program changes are none.
TEST(ClapFace, PanelEditsGoOutAsGestures) {
    Face face;
    Instrument& core = face.synth().core();
    const int flushesBefore = face.clap.requests().flush;
    core.panelBeginEdit(20);
    core.panelEdit(20, 0.5f);
    core.panelEdit(20, 0.625f);
    core.panelEndEdit(20);
    EXPECT_GT(face.clap.requests().flush, flushesBefore);
    face.clap.idle();  // serves the flush asked for
    const auto& out = face.clap.outputEvents().received();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(out[1].value, 0.5);
    EXPECT_EQ(out[2].value, 0.625);
    EXPECT_EQ(out[3].type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& e : out) EXPECT_EQ(e.paramId, 20u);
    EXPECT_GE(face.clap.requests().markDirty, 1);

    face.clap.outputEvents().clear();
    ASSERT_TRUE(face.run());
    core.panelBeginEdit(param::kOsc2Semi);
    core.panelEdit(param::kOsc2Semi, 18.0f / 24.0f);
    core.panelEndEdit(param::kOsc2Semi);
    core.nextProgram();
    face.block(64, hostkit::ClapEventList(0));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].value, 18.0);  // in the stepped parameter's own steps
    EXPECT_EQ(out[2].type, CLAP_EVENT_PARAM_GESTURE_END);
}

// Events as no host should send them: out of time order, beyond the block, of unknown types and
// spaces, for other ports, cut short, wildcard note-offs. Nothing crashes, every note ends.
TEST(ClapFace, HostileEventsLeaveNoStuckNote) {
    Face face;
    ASSERT_TRUE(face.run());
    hostkit::ClapEventList in(32);
    in.addNote(CLAP_EVENT_NOTE_ON, 50, 60, 0.8);
    in.addNote(CLAP_EVENT_NOTE_ON, 10, 64, 0.8);     // before the one above
    in.addNote(CLAP_EVENT_NOTE_ON, 5000, 67, 2.5);   // beyond the block, velocity beyond 1
    in.addNote(CLAP_EVENT_NOTE_ON, 3, 300, 0.5);     // no such key
    in.addNote(CLAP_EVENT_NOTE_ON, 20, 55, 0.7, 2);  // another channel
    in.addMidi(7, 0xF8, 0, 0);                       // a clock tick
    in.addMidi(8, 0x95, 70, 90);                     // another channel
    clap_event_header_t unknown{sizeof(clap_event_header_t), 4, 0, 0x7777, 0};
    in.addRaw(unknown);
    clap_event_note_t elsewhere{{sizeof(clap_event_note_t), 4, 9, CLAP_EVENT_NOTE_ON, 0}, -1, 0, 0, 72, 1.0};
    in.addRaw(elsewhere.header);  // a space of another vendor's
    clap_event_note_t cut{{8, 4, 0, CLAP_EVENT_NOTE_ON, 0}, -1, 0, 0, 74, 1.0};
    in.addRaw(cut.header);  // shorter than a note
    clap_process_status status = 0;
    std::vector<float> out = face.block(128, in, &status);
    EXPECT_EQ(status, CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(allFinite(out));
    EXPECT_FALSE(silent(out));

    in.clear();
    in.addNote(CLAP_EVENT_NOTE_OFF, 0, -1, 0.0, -1);  // every key on every channel
    in.addMidi(0, 0x85, 70, 0);
    face.block(128, in);
    in.clear();
    bool ended = false;
    for (int i = 0; i < 3000 && !ended; ++i) ended = silent(face.block(512, in));  // within 35 s
    EXPECT_TRUE(ended);

    // A choke of every note on every channel silences at once.
    in.addNote(CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
    face.block(256, in);
    in.clear();
    in.addNote(CLAP_EVENT_NOTE_CHOKE, 0, -1, 0.0, -1);
    face.block(64, in);
    in.clear();
    int blocks = 0;
    while (blocks < 1000 && !silent(face.block(64, in))) ++blocks;
    EXPECT_LT(blocks * 64, 11025);  // only the chorus's echo, a quarter second at most
}

// Extreme rates and block sizes: activation refuses only what is no rate; every block renders finite.
TEST(ClapFace, ActivatesAtEveryRateAndBlockSize) {
    {
        Face face;
        EXPECT_FALSE(face.clap.activate(0.0, 1, 512));
        EXPECT_FALSE(face.clap.activate(NAN, 1, 512));
        // Never started: the call is refused.
        const clap_process_t call{};
        EXPECT_EQ(face.clap.handle()->process(face.clap.handle(), &call), CLAP_PROCESS_ERROR);
    }
    for (double rate : {8000.0, 44100.0, 384000.0}) {
        for (uint32_t frames : {1u, 8192u}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(frames) + " frames");
            Face face;
            ASSERT_TRUE(face.run(rate, frames));
            hostkit::ClapEventList in(2);
            in.addNote(CLAP_EVENT_NOTE_ON, 0, 69, 1.0);
            std::vector<float> out = face.block(frames, in);
            in.clear();
            for (int i = 0; i < 20; ++i) {
                const std::vector<float> more = face.block(frames, in);
                out.insert(out.end(), more.begin(), more.end());
            }
            EXPECT_TRUE(allFinite(out));
            EXPECT_FALSE(silent(out));
        }
    }
}

// The panel needs the host's timer: without timer-support it is not made. With it, the host's
// scale picks the zoom level the panel's size follows.
TEST(ClapFace, PanelNeedsTimerSupportAndFollowsTheHostsScale) {
    hostkit::ClapOffers noTimer;
    noTimer.timerSupport = false;
    Face bare(noTimer);
    const auto* gui = bare.clap.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(bare.clap.handle(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(bare.clap.handle(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(gui->is_api_supported(bare.clap.handle(), CLAP_WINDOW_API_COCOA, false));
    EXPECT_FALSE(gui->create(bare.clap.handle(), CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE(bare.clap.timers().empty());

    Face face;
    gui = face.clap.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_TRUE(gui->create(face.clap.handle(), CLAP_WINDOW_API_X11, false));
    EXPECT_EQ(face.clap.timers().size(), 1u);
    const struct {
        double scale;
        uint32_t width, height;
    } cases[] = {{1.0, 748, 398}, {2.0, 1496, 796}, {1.4, 1122, 597}, {1.1, 748, 398}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ASSERT_TRUE(gui->set_scale(face.clap.handle(), c.scale));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui->get_size(face.clap.handle(), &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    EXPECT_FALSE(gui->set_scale(face.clap.handle(), -1.0));
    EXPECT_FALSE(gui->can_resize(face.clap.handle()));
    gui->destroy(face.clap.handle());
    EXPECT_TRUE(face.clap.timers().empty());
    EXPECT_EQ(face.clap.requests().wrongThread, 0);
}

}  // namespace
