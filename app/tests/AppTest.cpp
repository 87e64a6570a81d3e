// tarvik against a real JACK server on the dummy driver: it plays in tune
// and to exact silence, takes program changes and controllers as the
// renderer does, keeps its state across starts, loads and saves the
// renderer's bank and program files, survives a damaged state file,
// follows a buffer-size change, and fails with one line.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "AudioAnalysis.h"
#include "JackFixture.h"
#include "PlayingState.h"
#include "PresetFile.h"
#include "StateFile.h"

namespace {

using apptest::MidiStep;

constexpr uint32_t kSecond = apptest::kRate;

// A state file holding `chunk`.
bool writeState(const std::string& path, const std::vector<unsigned char>& chunk) {
    std::string error;
    return app::writeStateFile(path, apptest::kPluginId, chunk, error);
}

// The first frame where either channel is not exactly zero, or -1.
long onset(const std::vector<float>& left, const std::vector<float>& right) {
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0.0f || right[i] != 0.0f) return static_cast<long>(i);
    return -1;
}

double levelDb(const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t frames) {
    const double l = audio::rms(audio::slice(left, from, from + frames));
    const double r = audio::rms(audio::slice(right, from, from + frames));
    return 10.0 * std::log10((l * l + r * r) / 2.0);
}

int32_t chunkInt(const std::vector<unsigned char>& chunk, size_t offset) {
    return static_cast<int32_t>(uint32_t{chunk[offset]} | uint32_t{chunk[offset + 1]} << 8 |
                                uint32_t{chunk[offset + 2]} << 16 | uint32_t{chunk[offset + 3]} << 24);
}

float recordValue(const std::vector<unsigned char>& chunk, int program, int parameter) {
    const uint32_t bits = static_cast<uint32_t>(chunkInt(chunk, 48 + 324 * program + 32 + 4 * parameter));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One server for every test of the run: a machine holds few JACK servers at
// a time (their shared-memory registry has room for eight), and other suites
// may want theirs.
apptest::JackServer& sharedServer() {
    static apptest::TempDir logs;
    static apptest::JackServer server(logs);
    return server;
}

class Standalone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sharedServer().ready()) << sharedServer().errors();
        // Client sockets are named by client alone, whatever the server: names unique to this run.
        static int count = 0;
        const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++count);
        synth = "synth-" + tag;
        probe = std::make_unique<apptest::JackProbe>("probe-" + tag);
        ASSERT_TRUE(probe->ok());
        statePath = temp.path("config/tarvik/state");
        // The panel's settings (its zoom) are the run's own too, not the user's.
        setenv("XDG_CONFIG_HOME", temp.path("config").c_str(), 1);
    }
    void TearDown() override {
        app.reset();
        probe.reset();
    }

    // Starts tarvik headless, connected both ways to the probe.
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--no-gui",  "--name",         synth, "--state", statePath,
                                      "--midi-in", probe->midiPort()};
        args.insert(args.end(), extra.begin(), extra.end());
        app = std::make_unique<apptest::AppProcess>(temp, args);
        ASSERT_TRUE(app->started());
        ASSERT_TRUE(probe->attach(synth)) << app->errors();
    }

    apptest::TempDir temp;
    std::unique_ptr<apptest::JackProbe> probe;
    std::unique_ptr<apptest::AppProcess> app;
    std::string statePath, synth;
};

TEST_F(Standalone, HeldA4IsInTuneAndTheReleaseEndsInExactSilence) {
    const std::vector<unsigned char> chunk = apptest::makeChunk(temp, apptest::plainPatch());
    ASSERT_FALSE(chunk.empty());
    ASSERT_TRUE(writeState(statePath, chunk));
    start();
    const std::vector<MidiStep> script{{1000, {0x90, 69, 100}}, {1000 + 2 * kSecond, {0x80, 69, 0}}};
    ASSERT_TRUE(probe->run(script, 4 * kSecond));
    const long begin = onset(probe->left, probe->right);
    // Frame 1000 lies 104 frames into a period: the note sounds there, in the
    // same period or, across the probe's loop, one period later.
    ASSERT_GE(begin, 1000);
    EXPECT_LE((begin - 1000) % 128, 1) << begin;
    EXPECT_LE(begin, 1000 + 128 + 1) << begin;

    const auto held = audio::slice(probe->left, begin + kSecond / 10, begin + 19 * kSecond / 10);
    const double hz = audio::frequencyByZeroCrossings(held, apptest::kRate);
    EXPECT_NEAR(1200.0 * std::log2(hz / 440.0), 0.0, 0.1) << hz << " Hz";

    const size_t quiet = 3 * kSecond;  // a second after the release
    for (size_t i = quiet; i < probe->left.size(); ++i) {
        ASSERT_EQ(probe->left[i], 0.0f) << "frame " << i;
        ASSERT_EQ(probe->right[i], 0.0f) << "frame " << i;
    }
    EXPECT_EQ(app->stop(), 0) << app->errors();
}

// Renders the script through tarvik-render at 48 kHz, with `options` before
// the files; false on failure.
bool render(const apptest::TempDir& temp, const std::vector<MidiStep>& script, std::vector<float>& left,
            std::vector<float>& right, const std::string& options = "") {
    const std::string midi = temp.path("song.mid"), wav = temp.path("song.wav");
    apptest::writeMidiFile(midi, script);
    const std::string command = std::string(TARVIK_RENDER_PATH) +
                                " --quiet --rate 48000 --block 128 --format wav32 " + options + " " + midi +
                                " " + wav;
    if (std::system(command.c_str()) != 0) return false;
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 2) return false;
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    left.clear();
    right.clear();
    for (size_t i = 0; i < frames.size(); i += 2) {
        left.push_back(frames[i]);
        right.push_back(frames[i + 1]);
    }
    return true;
}

TEST_F(Standalone, ProgramChangeAndControllerSoundAsTheRendererSays) {
    start();
    // Program 0 plays a note; program 5 comes in with its volume raised by
    // controller 7, and plays another.
    const std::vector<MidiStep> script{{0, {0x90, 60, 100}},         {kSecond / 2, {0x80, 60, 0}},
                                       {3 * kSecond / 4, {0xC0, 5}}, {4 * kSecond / 5, {0xB0, 7, 90}},
                                       {kSecond, {0x90, 48, 100}},   {3 * kSecond / 2, {0x80, 48, 0}}};
    ASSERT_TRUE(probe->run(script, 2 * kSecond));
    std::vector<float> wantLeft, wantRight;
    ASSERT_TRUE(render(temp, script, wantLeft, wantRight));
    const long got = onset(probe->left, probe->right), want = onset(wantLeft, wantRight);
    ASSERT_GE(got, 0);
    ASSERT_EQ(want, 0);
    const size_t window = 2 * kSecond / 5;
    double levels[2][2];
    for (int note = 0; note < 2; ++note) {
        const size_t from = note * kSecond + kSecond / 20;
        levels[note][0] = levelDb(probe->left, probe->right, got + from, window);
        levels[note][1] = levelDb(wantLeft, wantRight, from, window);
        EXPECT_NEAR(levels[note][0], levels[note][1], 0.5) << "note " << note;
    }
    EXPECT_GT(std::fabs(levels[1][1] - levels[0][1]), 2.0);  // the change is one a listener hears
    EXPECT_EQ(app->stop(), 0) << app->errors();
}

TEST_F(Standalone, StateIsSavedOnSigtermAndComesBackAtTheNextStart) {
    start({"--program", "Softpad"});
    // A program change, then "Flt-Frq" (controller 36) edited.
    ASSERT_TRUE(probe->run({{0, {0xC0, 12}}, {kSecond / 10, {0xB0, 36, 10}}}, kSecond / 5));
    // The program change is saved once it has settled, before any quit.
    std::vector<unsigned char> saved;
    for (int i = 0; i < 300; ++i) {
        const app::StateLoad load = app::readStateFile(statePath, apptest::kPluginId);
        if (load.result == app::StateLoad::Result::loaded && chunkInt(load.chunk, 8) == 12) {
            saved = load.chunk;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(saved.empty()) << app->errors();
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->errors();

    app::StateLoad load = app::readStateFile(statePath, apptest::kPluginId);
    ASSERT_EQ(load.result, app::StateLoad::Result::loaded);
    EXPECT_EQ(chunkInt(load.chunk, 8), 12);
    EXPECT_EQ(recordValue(load.chunk, 12, 20), 10 / 127.0f);
    const std::vector<unsigned char> first = load.chunk;

    // The next start restores it: quitting at once writes the same state back.
    start();
    EXPECT_EQ(app->stop(SIGINT), 0) << app->errors();
    load = app::readStateFile(statePath, apptest::kPluginId);
    ASSERT_EQ(load.result, app::StateLoad::Result::loaded);
    EXPECT_EQ(load.chunk, first);
    EXPECT_FALSE(std::filesystem::exists(statePath + ".bad"));
}

// A controller taught to Flt-Frq in a saved state drives it in the
// standalone and stays with the state it saves; --tuning joins the state too.
TEST_F(Standalone, ATaughtControllerAndATuningStayWithTheState) {
    PlayingSettings playing;
    playing.learned[21] = param::kFltFrq;
    std::vector<unsigned char> state = apptest::makeChunk(temp, {});
    ASSERT_TRUE(replaceStateExtension(state, playing));
    ASSERT_TRUE(writeState(statePath, state));
    const std::string scale = temp.path("19edo.scl");
    std::string text = "19-EDO\n19\n";
    for (int i = 1; i <= 19; ++i) text += std::to_string(1200.0 * i / 19.0) + "\n";
    ASSERT_TRUE(apptest::writeFile(scale, std::vector<unsigned char>(text.begin(), text.end())));
    start({"--tuning", scale});
    ASSERT_TRUE(probe->run({{0, {0xB0, 21, 10}}}, kSecond / 5));
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->errors();

    const app::StateLoad load = app::readStateFile(statePath, apptest::kPluginId);
    ASSERT_EQ(load.result, app::StateLoad::Result::loaded);
    EXPECT_EQ(recordValue(load.chunk, 0, param::kFltFrq), 10 / 127.0f);
    PlayingSettings kept;
    readStateExtension(load.chunk.data(), load.chunk.size(), kept);
    EXPECT_EQ(kept.learned[21], param::kFltFrq);
    EXPECT_TRUE(kept.tuned);
    EXPECT_STREQ(kept.tuningName, "19-EDO");
    EXPECT_EQ(kept.pitches.pitch[60], 60 * 128);
    EXPECT_EQ(kept.pitches.pitch[79], 72 * 128);  // 19 keys up: an octave
}

// The chunk inside a bank or program file; empty when it is none.
std::vector<unsigned char> chunkOf(const std::vector<unsigned char>& file) {
    presetfile::Preset preset;
    std::string error;
    if (!presetfile::readPresetFile(file.data(), file.size(), apptest::kPluginId, preset, error)) return {};
    return preset.chunk;
}

// A bank tarvik-render saved loads over the restored state and plays its
// program as the renderer does; the program file saved on quit loads back
// into tarvik-render, and the application's own state keeps the bank.
TEST_F(Standalone, LoadsTheRenderersBankAndSavesAProgramItLoads) {
    const std::vector<unsigned char> factory = apptest::makeChunk(temp, {});
    const std::vector<unsigned char> bank =
        chunkOf(apptest::makeChunk(temp, apptest::plainPatch(), "plain.fxb"));
    ASSERT_FALSE(bank.empty());
    ASSERT_NE(bank, factory);
    ASSERT_TRUE(writeState(statePath, factory));
    start({"--load", temp.path("plain.fxb"), "--save", temp.path("out.fxp")});
    const std::vector<MidiStep> script{{0, {0x90, 69, 100}}, {kSecond, {0x80, 69, 0}}};
    ASSERT_TRUE(probe->run(script, 3 * kSecond / 2));
    std::vector<float> wantLeft, wantRight;
    ASSERT_TRUE(render(temp, script, wantLeft, wantRight, "--state " + temp.path("plain.fxb")));
    const long begin = onset(probe->left, probe->right);
    ASSERT_GE(begin, 0);
    const auto held = audio::slice(probe->left, begin + kSecond / 10, begin + 9 * kSecond / 10);
    const double hz = audio::frequencyByZeroCrossings(held, apptest::kRate);
    EXPECT_NEAR(1200.0 * std::log2(hz / 440.0), 0.0, 0.1) << hz << " Hz";
    EXPECT_NEAR(levelDb(probe->left, probe->right, begin + kSecond / 10, 4 * kSecond / 5),
                levelDb(wantLeft, wantRight, kSecond / 10, 4 * kSecond / 5), 0.5);
    EXPECT_EQ(app->stop(), 0) << app->errors();

    const app::StateLoad state = app::readStateFile(statePath, apptest::kPluginId);
    ASSERT_EQ(state.result, app::StateLoad::Result::loaded);
    EXPECT_EQ(state.chunk, bank);
    const std::vector<unsigned char> program = apptest::readFile(temp.path("out.fxp"));
    ASSERT_GE(program.size(), 12u);
    EXPECT_EQ(std::string(program.begin() + 8, program.begin() + 12), "FxCk");
    const std::string back = temp.path("back.bin");
    const std::string command = std::string(TARVIK_RENDER_PATH) + " --list --state " + temp.path("out.fxp") +
                                " --save-state " + back + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(apptest::readFile(back), bank);
}

// Each unusable state is reported in one line and kept aside beside the
// earlier ones; the next start plays the factory bank.
TEST_F(Standalone, DamagedStateIsSetAsideAndTheAppStillPlays) {
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* says;
    } cases[] = {
        {"foreign", {'<', 'x', 'm', 'l', '>', '\n'}, "is not a Tarvik state file"},
        {"empty", {}, "is not a Tarvik state file"},
        {"a 10-byte chunk", app::encodeState(apptest::kPluginId, std::vector<unsigned char>(10, 7)),
         "holds a chunk that is too short for a Tarvik state"},
    };
    std::vector<std::string> asides;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string aside =
            statePath + ".bad" + (asides.empty() ? "" : "." + std::to_string(asides.size() + 1));
        std::filesystem::create_directories(std::filesystem::path(statePath).parent_path());
        ASSERT_TRUE(apptest::writeFile(statePath, c.bytes));
        start();
        ASSERT_TRUE(probe->run({{0, {0x90, 60, 100}}, {kSecond / 4, {0x80, 60, 0}}}, kSecond / 2));
        EXPECT_GE(onset(probe->left, probe->right), 0);
        EXPECT_EQ(app->stop(), 0);
        const std::string errors = app->errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        EXPECT_NE(errors.find("kept as " + aside + ","), std::string::npos) << errors;
        EXPECT_EQ(app::readStateFile(statePath, apptest::kPluginId).result, app::StateLoad::Result::loaded);
        asides.push_back(aside);
    }
    for (size_t i = 0; i < asides.size(); ++i) EXPECT_EQ(apptest::readFile(asides[i]), cases[i].bytes);
}

// Two instances never save over each other: another client name has its own
// state file, and a second instance on the same file is refused. Temporaries
// a killed instance left are cleared at the next start.
TEST_F(Standalone, EachClientNameKeepsItsOwnStateAndASecondOnOneFileIsRefused) {
    std::filesystem::create_directories(temp.path("config/tarvik"));
    ASSERT_TRUE(apptest::writeFile(statePath + ".tmp1", {1, 2}));
    start();
    EXPECT_FALSE(std::filesystem::exists(statePath + ".tmp1"));
    apptest::AppProcess second(temp, {"--no-gui", "--name", synth + "-b", "--state", statePath});
    EXPECT_EQ(second.wait(), 1);
    EXPECT_EQ(second.errors(), "tarvik: another tarvik keeps its state in " + statePath +
                                   "; give this one its own with --name NAME or --state FILE\n");

    // By default (no --state) the name picks the file.
    apptest::AppProcess named(temp, {"--no-gui", "--name", synth + "-c"});
    for (int i = 0; i < 500 && !jack_port_by_name(probe->handle(), (synth + "-c:out_left").c_str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(named.stop(), 0) << named.errors();
    EXPECT_EQ(app->stop(), 0) << app->errors();
    EXPECT_EQ(app::readStateFile(temp.path("config/tarvik/state-" + synth + "-c"), apptest::kPluginId).result,
              app::StateLoad::Result::loaded);
    EXPECT_EQ(app::readStateFile(statePath, apptest::kPluginId).result, app::StateLoad::Result::loaded);
}

// A state that cannot be saved is said at start, naming the state file; the
// session plays, and the quit that cannot save ends non-zero.
TEST_F(Standalone, AStateThatCannotBeSavedIsReportedAtStartAndFailsTheQuit) {
    ASSERT_TRUE(apptest::writeFile(temp.path("plain"), {1}));
    std::filesystem::create_directories(temp.path("locked"));
    std::filesystem::permissions(temp.path("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const struct {
        std::string path;
        bool asRootToo;  // root writes into a read-only folder
    } cases[] = {{temp.path("plain/state"), true}, {temp.path("locked/state"), false}};
    for (const auto& c : cases) {
        if (!c.asRootToo && geteuid() == 0) continue;
        SCOPED_TRACE(c.path);
        statePath = c.path;
        start();
        ASSERT_TRUE(probe->run({{0, {0x90, 60, 100}}, {kSecond / 4, {0x80, 60, 0}}}, kSecond / 2));
        EXPECT_GE(onset(probe->left, probe->right), 0);
        EXPECT_EQ(app->stop(), 1);
        const std::string errors = app->errors();
        EXPECT_EQ(errors.rfind("tarvik: the state cannot be saved in " + c.path + " (", 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
        EXPECT_NE(errors.find("\ntarvik: the state is not saved: "), std::string::npos) << errors;
    }
    std::filesystem::permissions(temp.path("locked"), std::filesystem::perms::owner_all);
}

TEST_F(Standalone, ConnectsToPlaybackAndFollowsABufferSizeChangeWhilePlaying) {
    start({"--verbose", "--connect"});
    for (const char* side : {"left", "right"}) {
        jack_port_t* out = jack_port_by_name(probe->handle(), (synth + ":out_" + side).c_str());
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(jack_port_connected_to(out, side[0] == 'l' ? "system:playback_1" : "system:playback_2"));
    }
    const std::vector<MidiStep> held{{0, {0x90, 57, 100}}};
    ASSERT_TRUE(probe->run(held, kSecond / 4));
    ASSERT_EQ(jack_set_buffer_size(probe->handle(), 256), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(probe->run({{kSecond / 4, {0x80, 57, 0}}}, kSecond / 2));
    EXPECT_GT(audio::peak(audio::slice(probe->left, 0, kSecond / 4)), 0.01);  // the note plays on
    EXPECT_EQ(jack_get_buffer_size(probe->handle()), 256u);
    EXPECT_EQ(app->stop(), 0);
    EXPECT_NE(app->errors().find("48000 Hz, 256 frames"), std::string::npos) << app->errors();
}

TEST_F(Standalone, EveryFailureIsOneLineAndANonZeroExit) {
    // Files --load refuses: bytes that are no state, a bank of another plug-in, a FIFO.
    const std::string junk = temp.path("junk.bin"), other = temp.path("other.fxb"), fifo = temp.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<unsigned char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7919 >> 3);
    ASSERT_TRUE(apptest::writeFile(junk, bytes));
    presetfile::Preset foreign;
    foreign.pluginId = 0x616D7379;  // 'amsy'
    foreign.chunk = bytes;
    ASSERT_TRUE(apptest::writeFile(other, presetfile::writePresetFile(foreign)));
    const std::string badScale = temp.path("bad.scl");
    ASSERT_TRUE(apptest::writeFile(badScale, {'x', '\n', 'y', '\n'}));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"--no-gui", "--load", junk}, 1, junk + " is neither a bank (.fxb) nor a program (.fxp) file"},
        {{"--no-gui", "--load", other}, 1, other + " belongs to another plug-in"},
        {{"--no-gui", "--load", temp.path("none.fxb")}, 1, "cannot read " + temp.path("none.fxb")},
        {{"--no-gui", "--load", fifo}, 1, "cannot read " + fifo + ": it is not a regular file"},
        {{"--no-gui", "--save", "/nonexistent/x.fxb"}, 1, "cannot save to /nonexistent/x.fxb"},
        {{"--no-gui", "--save", "/dev/null"}, 1, "cannot save to /dev/null: it is a device"},
        {{"--no-gui", "--save", fifo}, 1, "cannot save to " + fifo + ": it is a FIFO"},
        {{"--load"}, 2, "--load needs a value"},
        {{"--no-gui", "--midi-in", "nobody:out"}, 1, "there is no JACK port 'nobody:out'"},
        {{"--no-gui", "--midi-in", probe->midiPort().substr(0, probe->midiPort().find(':')) + ":in_left"},
         1,
         "is not a MIDI output"},
        {{"--no-gui", "--program", "No Such Sound"}, 1, "there is no program 'No Such Sound'"},
        {{"--no-gui", "--tuning", badScale}, 1, badScale + ": line 2: the number of notes is missing"},
        {{"--no-gui", "--plugin", "/nonexistent/Tarvik.so"}, 1, "cannot load /nonexistent/Tarvik.so"},
        {{}, 1, "cannot open the X display; use --no-gui to play without the panel"},
        {{"--tempo", "120"}, 2, "unknown option --tempo"},
        {{"--program"}, 2, "--program needs a value"},
    };
    unsetenv("DISPLAY");
    for (const auto& c : cases) {
        std::vector<std::string> args{"--state", statePath, "--name", synth};
        args.insert(args.end(), c.args.begin(), c.args.end());
        apptest::AppProcess failing(temp, args);
        EXPECT_EQ(failing.wait(), c.status) << c.says;
        const std::string errors = failing.errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("tarvik: ", 0), 0u) << errors;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    }
    EXPECT_FALSE(std::filesystem::exists(statePath));  // a start that failed writes no state
}

// The panel under Xvfb: the window carries the program's name, a knob
// dragged with real pointer events changes the sound, and closing the window
// quits with the state saved.
TEST_F(Standalone, PanelWindowPlaysItsPartAndClosesCleanly) {
    apptest::VirtualDisplay display(temp);
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not available";
    if (apptest::capture("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not available";
    const std::vector<unsigned char> factory = apptest::makeChunk(temp, {});
    ASSERT_FALSE(factory.empty());
    setenv("DISPLAY", display.name().c_str(), 1);
    app = std::make_unique<apptest::AppProcess>(
        temp,
        std::vector<std::string>{"--name", synth, "--state", statePath, "--midi-in", probe->midiPort()});
    unsetenv("DISPLAY");
    ASSERT_TRUE(probe->attach(synth)) << app->errors();
    const std::string xdotool = "DISPLAY=" + display.name() + " xdotool ";
    auto waitForTitle = [&](const std::string& title) {
        for (int i = 0; i < 250; ++i) {
            const std::string found = apptest::capture(xdotool + "search --name '^" + title + "$'");
            if (!found.empty()) return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string();
    };
    ASSERT_FALSE(waitForTitle("Tarvik \u2013 Progressive Stab").empty()) << app->errors();

    // Program 1 by MIDI: the title follows.
    ASSERT_TRUE(probe->run({{0, {0xC0, 1}}, {kSecond / 10, {0x90, 57, 100}}}, kSecond / 2));
    const std::string window = waitForTitle("Tarvik \u2013 Mars Tube");
    ASSERT_FALSE(window.empty()) << app->errors();
    const double before = levelDb(probe->left, probe->right, kSecond / 4, kSecond / 4);

    // "Volume" (parameter 47), the knob at 209, 241, dragged 60 pixels down.
    const std::string at = xdotool + "mousemove --window " + window + " 219 ";
    apptest::capture(at + "249 sleep 0.1 mousedown 1 sleep 0.1");
    for (int dy = 10; dy <= 60; dy += 10) apptest::capture(at + std::to_string(249 + dy) + " sleep 0.05");
    apptest::capture(xdotool + "mouseup 1 sleep 0.1");
    ASSERT_TRUE(probe->run({{kSecond / 2, {0x80, 57, 0}}}, kSecond / 2));
    const double after = levelDb(probe->left, probe->right, 0, kSecond / 4);
    EXPECT_LT(after, before - 3.0) << before << " dB before the drag";

    ASSERT_TRUE(apptest::closeWindow(display.name(), std::stoul(window)));
    EXPECT_EQ(app->wait(), 0) << app->errors();
    EXPECT_EQ(app->errors(), "");
    const app::StateLoad load = app::readStateFile(statePath, apptest::kPluginId);
    ASSERT_EQ(load.result, app::StateLoad::Result::loaded);
    EXPECT_EQ(chunkInt(load.chunk, 8), 1);
    EXPECT_NEAR(recordValue(load.chunk, 1, 47), std::max(0.0f, recordValue(factory, 1, 47) - 0.3f), 1e-5f);
}

// The window takes the panel's zoom: the saved one when it opens, and one
// chosen in the option menu at once.
TEST_F(Standalone, PanelWindowFollowsTheZoom) {
    apptest::VirtualDisplay display(temp);
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not available";
    if (apptest::capture("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not available";
    const std::string xdotool = "DISPLAY=" + display.name() + " xdotool ";
    auto openPanel = [&] {
        setenv("DISPLAY", display.name().c_str(), 1);
        app = std::make_unique<apptest::AppProcess>(
            temp,
            std::vector<std::string>{"--name", synth, "--state", statePath, "--midi-in", probe->midiPort()});
        unsetenv("DISPLAY");
        for (int i = 0; i < 250; ++i) {
            const std::string found = apptest::capture(xdotool + "search --name '^Tarvik'");
            if (!found.empty()) return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string();
    };
    auto size = [&](const std::string& window) {
        const std::string geometry = apptest::capture(xdotool + "getwindowgeometry " + window);
        const size_t at = geometry.find("Geometry: ");
        return at == std::string::npos ? geometry
                                       : geometry.substr(at + 10, geometry.find('\n', at) - at - 10);
    };
    std::filesystem::create_directories(temp.path("config/tarvik"));
    std::ofstream(temp.path("config/tarvik/settings")) << "zoom=150\n";
    std::string window = openPanel();
    ASSERT_FALSE(window.empty()) << app->errors();
    EXPECT_EQ(size(window), "1122x597");
    ASSERT_TRUE(apptest::closeWindow(display.name(), std::stoul(window)));
    EXPECT_EQ(app->wait(), 0) << app->errors();

    // At 100 %: OPT, the pointer on "Zoom" opens its submenu to the right
    // (the option menu is 173 pixels wide), and "150 %" is its second entry.
    std::filesystem::remove(temp.path("config/tarvik/settings"));
    window = openPanel();
    ASSERT_FALSE(window.empty()) << app->errors();
    EXPECT_EQ(size(window), "748x398");
    const std::string at = xdotool + "mousemove --window " + window + " ";
    apptest::capture(at + "720 274 sleep 0.2 click 1 sleep 0.3");
    apptest::capture(at + "760 331 sleep 0.3");
    apptest::capture(at + "900 349 sleep 0.3 click 1 sleep 0.5");
    EXPECT_EQ(size(window), "1122x597");
    const std::vector<unsigned char> settings = apptest::readFile(temp.path("config/tarvik/settings"));
    EXPECT_EQ(std::string(settings.begin(), settings.end()), "zoom=150\n");
    ASSERT_TRUE(apptest::closeWindow(display.name(), std::stoul(window)));
    EXPECT_EQ(app->wait(), 0) << app->errors();
    EXPECT_EQ(app->errors(), "");
}

TEST_F(Standalone, InstalledItFindsItsPluginAndDesktopFiles) {
    const std::string prefix = temp.path("prefix");
    const std::string install = std::string(TARVIK_CMAKE) + " --install " + TARVIK_BUILD_DIR +
                                " --component app --prefix " + prefix + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    for (const char* file : {"bin/tarvik", "lib/tarvik/Tarvik.so", "share/applications/tarvik.desktop",
                             "share/icons/hicolor/128x128/apps/tarvik.png"})
        EXPECT_TRUE(std::filesystem::exists(prefix + "/" + file)) << file;
    const std::vector<unsigned char> desktop =
        apptest::readFile(prefix + "/share/applications/tarvik.desktop");
    EXPECT_NE(std::string(desktop.begin(), desktop.end()).find("\nExec=tarvik --desktop\n"),
              std::string::npos);

    apptest::AppProcess installed(temp, {"--version"});
    EXPECT_EQ(installed.wait(), 0);
    std::vector<std::string> args{
        prefix + "/bin/tarvik", "--no-gui", "--verbose", "--name", synth, "--state", statePath, "--midi-in",
        probe->midiPort()};
    app = std::make_unique<apptest::AppProcess>(temp, args, false);
    ASSERT_TRUE(probe->attach(synth)) << app->errors();
    EXPECT_EQ(app->stop(), 0);
    EXPECT_NE(app->errors().find("plug-in " + prefix + "/bin/../lib/tarvik/Tarvik.so"), std::string::npos)
        << app->errors();
}

TEST(StandaloneWithoutServer, SaysHowToStartOneAndStartsNone) {
    apptest::TempDir temp;
    const std::string name = "tarvik-absent-" + std::to_string(getpid());
    const char* running = std::getenv("JACK_DEFAULT_SERVER");
    const std::string before = running != nullptr ? running : "";
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    apptest::AppProcess app(
        temp, {"--no-gui", "--state", temp.path("state"), "--name", "x-" + std::to_string(getpid())});
    EXPECT_EQ(app.wait(), 1);
    EXPECT_EQ(app.errors(),
              "tarvik: no JACK server is running; start one with `jackd -d alsa`, or with PipeWire start "
              "`pw-jack tarvik`\n");
    jack_status_t status{};
    jack_client_t* client =
        jack_client_open(("look-" + std::to_string(getpid())).c_str(), JackNoStartServer, &status);
    EXPECT_EQ(client, nullptr);
    if (client != nullptr) jack_client_close(client);
    if (!before.empty()) setenv("JACK_DEFAULT_SERVER", before.c_str(), 1);
}

// Started from the desktop without a server: tarvik starts again through
// pw-jack when it is installed (once), and then says why in a window of its
// own until OK is pressed; standard error keeps its one line.
TEST(StandaloneWithoutServer, FromTheDesktopItTriesPwJackThenSaysWhyInAWindow) {
    apptest::TempDir temp;
    apptest::VirtualDisplay display(temp);
    if (display.name().empty()) GTEST_SKIP() << "Xvfb is not available";
    if (apptest::capture("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not available";
    const std::string xdotool = "DISPLAY=" + display.name() + " xdotool ";
    const std::string bin = temp.path("bin"), log = temp.path("pw-jack.log");
    std::filesystem::create_directory(bin);
    for (const bool pwJack : {false, true}) {
        SCOPED_TRACE(pwJack ? "with pw-jack" : "without pw-jack");
        if (pwJack) {
            std::ofstream(bin + "/pw-jack") << "#!/bin/sh\necho \"$@\" >" << log << "\nexec \"$@\"\n";
            std::filesystem::permissions(bin + "/pw-jack", std::filesystem::perms::owner_all);
        }
        const std::string path = std::getenv("PATH");
        setenv("PATH", bin.c_str(), 1);
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("JACK_DEFAULT_SERVER", ("tarvik-absent-" + std::to_string(getpid())).c_str(), 1);
        const std::vector<std::string> args{"--desktop",        "--no-gui", "--state",
                                            temp.path("state"), "--name",   "x-" + std::to_string(getpid())};
        apptest::AppProcess app(temp, args);
        setenv("PATH", path.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("JACK_DEFAULT_SERVER");

        std::string window;
        for (int i = 0; i < 250 && window.empty(); ++i) {
            window = apptest::capture(xdotool + "search --name '^Tarvik$'");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(window.empty()) << app.errors();
        window = window.substr(0, window.find('\n'));
        EXPECT_TRUE(app.running()) << "the window waits for OK";
        const std::string geometry = apptest::capture(xdotool + "getwindowgeometry " + window);
        const size_t x = geometry.find('x', geometry.find("Geometry: "));
        ASSERT_NE(x, std::string::npos) << geometry;
        const int height = std::stoi(geometry.substr(x + 1));
        apptest::capture(xdotool + "mousemove --window " + window + " 424 " + std::to_string(height - 29) +
                         " click 1");
        EXPECT_EQ(app.wait(), 1);
        const std::string errors = app.errors();
        EXPECT_EQ(errors.rfind("tarvik: no JACK server is running", 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        if (pwJack) {
            const std::vector<unsigned char> through = apptest::readFile(log);
            std::string expected = TARVIK_APP_PATH;
            for (const std::string& arg : args) expected += " " + arg;
            EXPECT_EQ(std::string(through.begin(), through.end()), expected + "\n");
        }
    }
}

}  // namespace
