// The VST 3 face as hosts drive it: the built bundle against the VST 2.4
// binary through the same render loop, and the face in this process through
// the host kit's VST 3 instance for state, parameters, MIDI, bad input, the
// habits of hosts and the view.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Instrument.h"
#include "MidiFile.h"
#include "Renderer.h"
#include "SettingsHome.h"
#include "Vst3Ids.h"
#include "Vst3Instance.h"
#include "VstHost.h"

extern "C" void* GetPluginFactory();

namespace {

const std::string kSettingsHome = testsupport::ownSettingsHome("tarvik-vst3-settings");

constexpr int32_t kBlock = 512;
constexpr v3_param_id kCutoff = 20;  // "Flt-Frq"
constexpr v3_param_id kVolume = 47;
constexpr int kPlainProgram = 9;  // no noise, chorus or modulation

using Stereo = std::vector<std::vector<float>>;

// The face in this process, set up and processing as a host leaves it.
struct Face {
    explicit Face(double rate = 44100.0, bool start = true) {
        if (!vst3.openFactory(static_cast<v3_plugin_factory**>(GetPluginFactory()), "this process"))
            ADD_FAILURE() << vst3.error();
        if (!start) return;
        vst3.setup(rate, kBlock);
        vst3.setActive(true);
        vst3.setProcessing(true);
    }
    // One block with what was added since the last.
    Stereo render(int32_t frames = kBlock) {
        Stereo out(2, std::vector<float>(static_cast<size_t>(frames), 0.0f));
        float* channels[2] = {out[0].data(), out[1].data()};
        EXPECT_EQ(vst3.process(channels, frames), V3_OK);
        return out;
    }
    void note(int32_t offset, bool on, int16_t pitch = 69, float velocity = 0.8f) {
        v3_event e{};
        e.sample_offset = offset;
        e.type = on ? V3_EVENT_NOTE_ON : V3_EVENT_NOTE_OFF;
        if (on)
            e.note_on = {0, pitch, 0.0f, velocity, 0, -1};
        else
            e.note_off = {0, pitch, velocity, -1, 0.0f};
        vst3.events.add(e);
    }
    std::vector<uint8_t> state() {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(vst3.saveState(bytes));
        return bytes;
    }
    hostkit::Vst3Instance vst3;
};

float peak(const Stereo& s) {
    float p = 0.0f;
    for (const auto& c : s)
        for (float v : c) p = std::isfinite(v) ? std::max(p, std::fabs(v)) : INFINITY;
    return p;
}

// Blocks until the sound has died away; false if it never does (a stuck note).
bool fallsSilent(Face& face, int maxBlocks = 2000) {
    for (int i = 0; i < maxBlocks; ++i)
        if (peak(face.render()) == 0.0f) return true;
    return false;
}

// The demo through a plug-in binary with tarvik-render's loop.
std::vector<float> renderDemo(const std::string& plugin, int rate, int block) {
    PluginHost host(plugin, rate, block, false);
    RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = block;
    std::vector<float> samples;
    RenderCallbacks callbacks;
    callbacks.write = [&](const float* const* channels, int frames) {
        for (int f = 0; f < frames; ++f) {
            samples.push_back(channels[0][f]);
            samples.push_back(channels[1][f]);
        }
    };
    callbacks.writeSilence = [&](int64_t frames) { samples.insert(samples.end(), 2 * frames, 0.0f); };
    renderSong(host, readMidiFile(TARVIK_DEMO_SONG), settings, callbacks);
    return samples;
}

TEST(Vst3Bundle, PlaysTheDemoBitForBitLikeTheVst2Face) {
    const struct { int rate, block; } cases[] = {{44100, 64}, {44100, 333}, {96000, 64}, {96000, 333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, blocks of " + std::to_string(c.block));
        const std::vector<float> vst2 = renderDemo(TARVIK_VST2_PLUGIN, c.rate, c.block);
        const std::vector<float> vst3 = renderDemo(TARVIK_VST3_BUNDLE, c.rate, c.block);
        ASSERT_GT(vst2.size(), static_cast<size_t>(c.rate) * 20);
        ASSERT_EQ(vst3.size(), vst2.size());
        EXPECT_EQ(std::memcmp(vst3.data(), vst2.data(), vst2.size() * sizeof(float)), 0);
    }
}

TEST(Vst3Face, StateIsTheVst2ChunkBitForBitBothWays) {
    PluginHost vst2(TARVIK_VST2_PLUGIN, 44100, kBlock, false);
    vst2.setProgram(11);
    vst2.setParameter(kCutoff, 0.9f);
    const std::vector<unsigned char> chunk = vst2.plugin().chunk();
    ASSERT_EQ(chunk.size(), static_cast<size_t>(kChunkSize));

    Face face;
    ASSERT_EQ(face.vst3.loadState(std::vector<uint8_t>(chunk.begin(), chunk.end())), V3_OK);
    EXPECT_EQ(face.state(), std::vector<uint8_t>(chunk.begin(), chunk.end()));
    EXPECT_EQ(face.vst3.parameter(vst3ids::kProgramId), 11.0 / 95.0);
    EXPECT_FLOAT_EQ(static_cast<float>(face.vst3.parameter(kCutoff)), 0.9f);

    // And back: an edit in the VST 3 face, its state into the VST 2 face.
    face.vst3.setParameter(kCutoff, 0.25);
    face.render();
    std::vector<uint8_t> state = face.state();
    ASSERT_NE(vst2.plugin().setChunk(state.data(), state.size()), 0);
    const std::vector<unsigned char> again = vst2.plugin().chunk();
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), state);
    EXPECT_FLOAT_EQ(vst2.getParameter(kCutoff), 0.25f);
}

TEST(Vst3Face, StreamsThatReadShortStillLoadWholeStates) {
    Face source;
    source.vst3.setParameter(kCutoff, 0.3);
    source.render();
    const std::vector<uint8_t> state = source.state();
    for (int32_t limit : {1, 7, 4096}) {
        SCOPED_TRACE(limit);
        Face face;
        ASSERT_EQ(face.vst3.loadState(state, limit), V3_OK);
        EXPECT_EQ(face.state(), state);
    }
    // A stream that fails part-way is refused: its first part would load as a short state.
    Face face;
    const std::vector<uint8_t> kept = face.state();
    EXPECT_EQ(face.vst3.loadState(state, 4096, 8192), V3_FALSE);
    face.render();
    EXPECT_EQ(face.state(), kept);
}

// The chunk has no mark of its own: whatever the VST 2 face makes of bytes, the VST 3 face makes the same.
TEST(Vst3Face, TakesHostileStatesAsTheVst2FaceTakesThem) {
    std::vector<uint8_t> otherPlugin(4096, 0x5A);
    std::memcpy(otherPlugin.data(), "CcnK\0\0\x10\0FBCh", 12);
    std::vector<uint8_t> cut(kChunkSize / 2, 0);
    cut[4] = kNumPrograms;  // a bank cut in the middle of its records
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {{"nothing", {}, false},
                 {"shorter than the header", {1, 2, 3, 4, 5}, false},
                 {"another plug-in's bytes", otherPlugin, true},
                 {"a bank cut short", cut, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginHost vst2(TARVIK_VST2_PLUGIN, 44100, kBlock, false);
        Face face;
        face.vst3.setParameter(kCutoff, 0.42);
        face.render();
        vst2.setParameter(kCutoff, 0.42f);
        const std::vector<uint8_t> kept = face.state();
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_EQ(face.vst3.loadState(bytes), c.loads ? V3_OK : V3_FALSE);
        face.render();  // the audio thread takes the load in
        if (!bytes.empty()) vst2.plugin().setChunk(bytes.data(), bytes.size());
        const std::vector<unsigned char> theirs = vst2.plugin().chunk();
        EXPECT_EQ(face.state(), std::vector<uint8_t>(theirs.begin(), theirs.end()));
        if (!c.loads) {
            EXPECT_EQ(face.state(), kept);
        }
        face.note(0, true);
        EXPECT_TRUE(std::isfinite(peak(face.render())));
    }
}

TEST(Vst3Face, ParametersShowAndReadThePanelsTexts) {
    Face face;
    int visible = 0;
    for (int32_t i = 0; i < face.vst3.parameterCount(); ++i) {
        v3_param_info info{};
        ASSERT_TRUE(face.vst3.parameterInfo(i, info));
        if ((info.flags & V3_PARAM_IS_HIDDEN) == 0) ++visible;
    }
    EXPECT_EQ(visible, kHostParamCount + 1);  // and the program list's parameter

    for (int32_t index = 0; index < kHostParamCount; ++index) {
        SCOPED_TRACE(index);
        v3_param_info info{};
        ASSERT_TRUE(face.vst3.parameterInfo(face.vst3.indexOfId(static_cast<v3_param_id>(index)), info));
        char name[64], text[64];
        Instrument::parameterName(index, name, sizeof name);
        EXPECT_EQ(vst3::fromString128(info.title), name);
        EXPECT_EQ(info.step_count, Instrument::parameterSteps(index));
        EXPECT_NE(info.flags & V3_PARAM_CAN_AUTOMATE, 0);
        Instrument::parameterText(index, 0.75f, text, sizeof text);
        EXPECT_EQ(face.vst3.parameterText(static_cast<v3_param_id>(index), 0.75), text);
        double back = -1.0;
        float expected = -1.0f;
        ASSERT_TRUE(face.vst3.parameterFromText(static_cast<v3_param_id>(index), text, back));
        ASSERT_TRUE(Instrument::parseParameterText(index, text, expected));
        EXPECT_FLOAT_EQ(static_cast<float>(back), expected);
    }
    double ignored = 0.0;
    EXPECT_FALSE(face.vst3.parameterFromText(kCutoff, "loud", ignored));
}

TEST(Vst3Face, ProgramsAreTheBankThroughItsProgramList) {
    Face face;
    Instrument reference;
    ASSERT_EQ(face.vst3.programCount(), kNumPrograms);
    char name[64];
    for (int32_t p : {0, 11, 95}) {
        ASSERT_TRUE(reference.programName(p, name, sizeof name));
        EXPECT_EQ(face.vst3.programName(p), name);
    }
    ASSERT_TRUE(face.vst3.hasProgramParameter());
    EXPECT_EQ(face.vst3.parameterText(face.vst3.programParameterId(), 11.0 / 95.0),
              face.vst3.programName(11));
    double value = 0.0;
    ASSERT_TRUE(
        face.vst3.parameterFromText(face.vst3.programParameterId(), face.vst3.programName(40), value));
    EXPECT_EQ(value, 40.0 / 95.0);

    // A program change in a block selects the program's values; it is no edit of the host's.
    face.vst3.addMidi(0, 0xC0, 11, 0);
    face.render();
    EXPECT_EQ(face.vst3.parameter(face.vst3.programParameterId()), 11.0 / 95.0);
    EXPECT_FLOAT_EQ(static_cast<float>(face.vst3.parameter(kCutoff)), reference.programs[11].values[kCutoff]);
    for (const hostkit::Vst3Edit& e : face.vst3.handler.edits) EXPECT_EQ(e.kind, hostkit::Vst3Edit::restart);
}

TEST(Vst3Face, MidiMappingIsTheVst2FacesControllerMap) {
    Face face;
    Instrument reference;
    for (int16_t cc = 0; cc < 128; ++cc) {
        v3_param_id id = 0;
        const bool mapped =
            vst3::vtableOf<v3_midi_mapping_cpp>(face.vst3.midiMapping)
                .map.get_midi_controller_assignment(face.vst3.midiMapping, 0, 3, cc, &id) == V3_OK;
        const bool acts = reference.parameterOfController(cc) >= 0 || cc == 64 || cc == 120 || cc == 123;
        EXPECT_EQ(mapped, acts) << "controller " << cc;
    }
    // A controller moves its parameter as the VST 2 face's MIDI does.
    const int32_t cc = reference.controllerOfParameter(kCutoff);
    ASSERT_GE(cc, 0);
    ASSERT_TRUE(face.vst3.addMidi(0, 0xB5, static_cast<uint8_t>(cc), 127));
    ASSERT_TRUE(face.vst3.addMidi(0, 0xE0, 0x7F, 0x7F));  // pitch bend, full up
    face.render();
    EXPECT_EQ(face.vst3.parameter(kCutoff), 1.0);
    EXPECT_EQ(face.vst3.parameter(vst3ids::kPitchBendId), 1.0);
}

// Two instances that differ only in a volume change at frame 200 of the second block.
TEST(Vst3Face, ParameterChangesActAtTheirFrame) {
    Face changed, plain;
    for (Face* f : {&changed, &plain}) {
        f->vst3.setProcessing(false);
        f->vst3.setParameter(vst3ids::kProgramId, kPlainProgram / 95.0);
        f->vst3.setProcessing(true);
        f->note(0, true, 57);
        f->render();
    }
    changed.vst3.changes.add(kVolume, 200, 0.9);
    const Stereo a = changed.render(), b = plain.render();
    for (int32_t f = 0; f < 200; ++f) ASSERT_EQ(a[0][f], b[0][f]) << "frame " << f;
    bool differs = false;
    for (int32_t f = 200; f < kBlock && !differs; ++f) differs = a[0][f] != b[0][f];
    EXPECT_TRUE(differs);
    EXPECT_FLOAT_EQ(static_cast<float>(changed.vst3.parameter(kVolume)), 0.9f);
}

TEST(Vst3Face, BadEventsAndValuesLeaveNoStuckNoteAndNoHarm) {
    const struct {
        const char* what;
        int32_t onOffset, offOffset;
        int16_t pitch;
        float velocity;
    } notes[] = {
        {"offsets beyond the block", 10000, 99999, 60, 0.8f},
        {"negative offsets", -5, -1, 60, 0.8f},
        {"velocity out of range", 0, 0, 60, 7.5f},
        {"velocity not a number", 0, 0, 60, NAN},
        {"pitch out of range", 0, 0, 300, 0.8f},
    };
    for (const auto& c : notes) {
        SCOPED_TRACE(c.what);
        Face face;
        face.note(c.onOffset, true, c.pitch, c.velocity);
        const float sounding = peak(face.render());
        EXPECT_TRUE(std::isfinite(sounding));
        face.note(c.offOffset, false, c.pitch);
        EXPECT_TRUE(fallsSilent(face));
    }

    Face face;
    const float before = static_cast<float>(face.vst3.parameter(kCutoff));
    face.vst3.changes.add(kCutoff, 0, NAN);
    face.vst3.changes.add(12345, 0, 0.5);  // no such parameter
    face.render();
    EXPECT_FLOAT_EQ(static_cast<float>(face.vst3.parameter(kCutoff)), before);
    face.vst3.changes.add(kCutoff, 0, 7.0);
    face.render();
    EXPECT_EQ(face.vst3.parameter(kCutoff), 1.0);
    face.vst3.changes.add(kCutoff, 0, -3.0);
    face.render();
    EXPECT_EQ(face.vst3.parameter(kCutoff), 0.0);
}

TEST(Vst3Face, AnswersOnlyTheInterfacesItHas) {
    Face face;
    const v3_tuid unknown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    void* found = &face;
    EXPECT_EQ(vst3::vtableOf<v3_funknown>(face.vst3.component)
                  .query_interface(face.vst3.component, unknown, &found),
              vst3::kNoInterface);
    EXPECT_EQ(found, nullptr);
    auto** factory = static_cast<v3_plugin_factory**>(GetPluginFactory());
    EXPECT_NE(vst3::vtableOf<v3_plugin_factory_cpp>(factory).v1.create_instance(factory, unknown,
                                                                                v3_component_iid, &found),
              V3_OK);
    EXPECT_EQ(found, nullptr);
    for (const auto* iid :
         {&v3_audio_processor_iid, &v3_edit_controller_iid, &v3_midi_mapping_iid, &v3_unit_information_iid}) {
        void* answer = nullptr;
        ASSERT_EQ(vst3::vtableOf<v3_funknown>(face.vst3.component)
                      .query_interface(face.vst3.component, *iid, &answer),
                  V3_OK);
        vst3::release(static_cast<v3_funknown**>(answer));
    }
}

// What hosts do in the field, each followed by a note that must sound and end.
TEST(Vst3Face, HostHabits) {
    const struct {
        const char* what;
        void (*habit)(Face&);
    } habits[] = {
        {"deactivated before it was ever active, then set up and activated",
         [](Face& f) {
             f.vst3.setActive(false);
             f.vst3.setup(48000.0, kBlock);
             f.vst3.setActive(true);
             f.vst3.setProcessing(true);
         }},
        {"processing without activation",
         [](Face& f) {
             f.vst3.setup(44100.0, kBlock);
             f.vst3.setProcessing(true);
         }},
        {"set up again at other rates while active",
         [](Face& f) {
             f.vst3.setup(44100.0, kBlock);
             f.vst3.setActive(true);
             f.vst3.setProcessing(true);
             f.render();
             f.vst3.setProcessing(false);
             f.vst3.setup(96000.0, 64);
             f.vst3.setup(22050.0, 4096);
             f.vst3.setProcessing(true);
         }},
        {"activated twice and processed with zero frames",
         [](Face& f) {
             f.vst3.setup(44100.0, kBlock);
             f.vst3.setActive(true);
             f.vst3.setActive(true);
             f.vst3.setProcessing(true);
             f.render(0);
             f.render(0);
         }},
    };
    for (const auto& h : habits) {
        SCOPED_TRACE(h.what);
        Face face(44100.0, false);
        h.habit(face);
        face.note(0, true);
        float sounding = 0.0f;
        for (int i = 0; i < 4; ++i) sounding = std::max(sounding, peak(face.render()));
        EXPECT_GT(sounding, 0.01f);
        EXPECT_TRUE(std::isfinite(sounding));
        face.note(0, false);
        EXPECT_TRUE(fallsSilent(face));
    }

    // A note in a zero-frame call plays in the next block.
    Face flushed;
    flushed.note(0, true);
    flushed.render(0);
    EXPECT_GT(peak(flushed.render()), 0.01f);
}

TEST(Vst3Face, StateCallsFromAnotherThreadWhileAudioRuns) {
    Face face;
    Face source;
    source.vst3.setParameter(kCutoff, 0.33);
    source.render();
    const std::vector<uint8_t> wanted = source.state();
    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        for (int i = 0; running.load() || i < 50; ++i) {
            if (i % 40 == 0) face.note(0, i % 80 == 0);
            if (!std::isfinite(peak(face.render()))) finite = false;
        }
    });
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(face.vst3.loadState(wanted), V3_OK);
        EXPECT_EQ(face.state().size(), wanted.size());
    }
    running = false;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(face.state(), wanted);
}

// --- The view, on the offscreen backend.

struct View {
    explicit View(Face& face) : view(face.vst3.createView()) {}
    ~View() { vst3::release(view); }
    const v3_plugin_view& calls() const { return vst3::vtableOf<v3_plugin_view_cpp>(view).view; }
    std::string size() const {
        v3_view_rect r{};
        calls().get_size(view, &r);
        return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
    }
    v3_plugin_view** view;
};

TEST(Vst3View, AnX11PanelNeedsTheHostsRunLoop) {
    Face face;
    View v(face);
    ASSERT_NE(v.view, nullptr);
    int parent = 0;
    hostkit::Vst3RunLoop none(false);
    v.calls().set_frame(v.view, none.frame());
    EXPECT_EQ(v.calls().attached(v.view, &parent, V3_VIEW_PLATFORM_TYPE_X11), V3_FALSE);
    EXPECT_EQ(v.calls().attached(v.view, &parent, "NSView"), V3_FALSE);

    hostkit::Vst3RunLoop loop;
    v.calls().set_frame(v.view, loop.frame());
    ASSERT_EQ(v.calls().attached(v.view, &parent, V3_VIEW_PLATFORM_TYPE_X11), V3_OK);
    EXPECT_EQ(loop.timerCount(), 1u);
    loop.runOnce(50);  // the timer idles the panel
    EXPECT_EQ(v.calls().can_resize(v.view), V3_FALSE);
    EXPECT_EQ(v.calls().removed(v.view), V3_OK);
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(loop.handlerCount(), 0u);
}

TEST(Vst3View, ContentScaleChoosesTheNearestZoomLevel) {
    Face face;
    View v(face);
    auto** scale = vst3::query<v3_plugin_view_content_scale>(v.view, v3_plugin_view_content_scale_iid);
    ASSERT_NE(scale, nullptr);
    const struct {
        float factor;
        const char* size;
    } cases[] = {
        {2.0f, "1496x796"}, {1.25f, "748x398"}, {1.4f, "1122x597"}, {3.0f, "1496x796"}, {1.0f, "748x398"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(vst3::vtableOf<v3_plugin_view_content_scale_cpp>(scale).scale.set_content_scale_factor(
                      scale, c.factor),
                  V3_OK);
        EXPECT_EQ(v.size(), c.size);
    }
    vst3::release(scale);
}

}  // namespace
