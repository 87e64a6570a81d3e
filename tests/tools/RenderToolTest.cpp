// tarvik-render end to end: the binary run as a user runs it, its files read
// back with libsndfile, against Tarvik, stand-in plug-ins and amsynth.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Instrument.h"
#include "TarvikVersion.h"

extern char** environ;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// A fresh directory per test, so parallel runs do not meet.
class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(TARVIK_TEST_SCRATCH, 0755);
        std::string pattern = std::string(TARVIK_TEST_SCRATCH) + "/run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override {
        if (!HasFailure()) std::filesystem::remove_all(dir);  // kept for a look when a test fails
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs tarvik-render with HOME in the scratch directory, so no plug-in writes to the user's.
    RunResult run(const std::vector<std::string>& args, const char* program = TARVIK_RENDER_EXE) const {
        std::vector<std::string> argStore = {program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore = {"HOME=" + dir, "XDG_DATA_HOME=" + dir, "XDG_CONFIG_HOME=" + dir};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_", 4) != 0)
                envStore.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string outPath = path("stdout.txt"), errPath = path("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());  // where a derived output lands
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = readText(outPath);
        result.err = readText(errPath);
        return result;
    }

    std::string dir;
};

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved

    bool allFinite() const {
        for (float s : samples)
            if (!std::isfinite(s)) return false;
        return true;
    }
    double rms() const {
        double sum = 0.0;
        for (float s : samples) sum += double(s) * s;
        return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
    }
    // First frame with a sample above the level in any channel, or -1.
    long firstFrameAbove(float level) const {
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > level) return long(i) / info.channels;
        return -1;
    }
};

Audio readAudio(const std::string& path) {
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return audio;
    }
    audio.samples.resize(size_t(audio.info.frames) * size_t(audio.info.channels));
    sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

// A one-track song at 96 ticks per quarter, 120 bpm: one note starting at tick start.
void writeSingleNote(const std::string& path, int start, int length) {
    auto vlq = [](std::vector<uint8_t>& out, uint32_t v) {
        std::vector<uint8_t> bytes = {uint8_t(v & 0x7F)};
        while (v >>= 7) bytes.insert(bytes.begin(), uint8_t(0x80 | (v & 0x7F)));
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    std::vector<uint8_t> events;
    vlq(events, uint32_t(start));
    events.insert(events.end(), {0x90, 57, 110});
    vlq(events, uint32_t(length));
    events.insert(events.end(), {0x80, 57, 0, 0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
                                  1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(events.size())};
    bytes.insert(bytes.end(), events.begin(), events.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// The entry lines below a heading of --list output: those that start with a blank.
std::vector<std::string> section(const std::string& listing, const std::string& heading) {
    std::vector<std::string> entries;
    std::istringstream lines(listing);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (inside && line.rfind(" ", 0) != 0) break;
        if (inside) entries.push_back(line);
        if (line.size() >= heading.size() &&
            line.compare(line.size() - heading.size(), heading.size(), heading) == 0)
            inside = true;
    }
    return entries;
}

bool haveAmsynth() { return std::strlen(TARVIK_AMSYNTH_VST) > 0 && exists(TARVIK_AMSYNTH_VST); }

// The line of --list output for a parameter, by its name.
std::string listLine(const std::string& listing, const std::string& name) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.find("  " + name + " ") != std::string::npos) return line;
    return {};
}

}  // namespace

TEST_F(RenderTool, WritesTheSongInEveryFormat) {
    struct Case {
        std::vector<std::string> format;
        const char* file;
        int sndfileFormat;
    };
    const Case cases[] = {
        {{}, "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {{"--format", "wav16"}, "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {{"--format=wav32"}, "c.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {{}, "d.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {{"--format", "flac16"}, "e.audio", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {{"--format", "wav"}, "f.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = c.format;
        args.insert(args.end(), {"--rate", "48000", "--tail", "0", "--gain", "-12", "--quiet",
                                 TARVIK_TINY_MIDI, path(c.file)});
        const RunResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Audio audio = readAudio(path(c.file));
        EXPECT_EQ(audio.info.format, c.sndfileFormat);
        EXPECT_EQ(audio.info.channels, 2);
        EXPECT_EQ(audio.info.samplerate, 48000);
        EXPECT_EQ(audio.info.frames, 48000);  // the fixture lasts exactly one second
        EXPECT_TRUE(audio.allFinite());
    }
}

TEST_F(RenderTool, TailEndsAtSilenceOrItsLimit) {
    const RunResult full = run({"--format", "wav32", TARVIK_TINY_MIDI, path("full.wav")});
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const Audio audio = readAudio(path("full.wav"));
    EXPECT_GE(audio.info.frames, 44100);
    EXPECT_LE(audio.info.frames, 44100 + 30 * 44100);
    EXPECT_TRUE(audio.allFinite());
    if (audio.info.frames > 44100) {  // a tail, when written, ends on a sound, not on silence
        const size_t last = audio.samples.size() - 2;
        EXPECT_TRUE(audio.samples[last] != 0.0f || audio.samples[last + 1] != 0.0f);
    }
    EXPECT_NE(full.err.find("full.wav: "), std::string::npos) << full.err;

    ASSERT_EQ(run({"--tail", "0.25", "--quiet", TARVIK_TINY_MIDI, path("short.wav")}).exitCode, 0);
    EXPECT_LE(readAudio(path("short.wav")).info.frames, 44100 + 11025);
}

TEST_F(RenderTool, GainScalesEverySampleAndClippingIsReported) {
    const RunResult loud =
        run({"--format", "wav32", "--tail", "0", "--gain", "12", TARVIK_TINY_MIDI, path("a.wav")});
    const RunResult soft =
        run({"--format", "wav32", "--tail", "0", "--gain", "-8", TARVIK_TINY_MIDI, path("b.wav")});
    ASSERT_EQ(loud.exitCode, 0);
    ASSERT_EQ(soft.exitCode, 0);
    const Audio a = readAudio(path("a.wav")), b = readAudio(path("b.wav"));
    ASSERT_EQ(a.samples.size(), b.samples.size());
    const double ratio = std::pow(10.0, -20.0 / 20.0);
    for (size_t i = 0; i < a.samples.size(); ++i) ASSERT_NEAR(b.samples[i], a.samples[i] * ratio, 1e-6) << i;
    EXPECT_GT(a.rms(), 0.0);
    EXPECT_EQ(loud.err.find("clipped"), std::string::npos) << "float keeps samples beyond full scale";
    ASSERT_EQ(
        run({"--format", "wav32", "--tail", "0", "--gain", "12", TARVIK_TINY_MIDI, path("a2.wav")}).exitCode,
        0);
    EXPECT_EQ(readText(path("a2.wav")), readText(path("a.wav"))) << "equal renders give equal files";

    const RunResult clipped =
        run({"--tail", "0", "--gain", "30", "--quiet", TARVIK_TINY_MIDI, path("c.wav")});
    ASSERT_EQ(clipped.exitCode, 0);
    EXPECT_NE(clipped.err.find("samples clipped at full scale"), std::string::npos) << clipped.err;
}

// Bytes of a file, and the file from bytes.
std::string fileBytes(const std::string& path) { return readText(path); }
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The song wrapped as RMID: a RIFF file whose "data" chunk holds it, after an "INFO" list.
std::string rmidOf(const std::string& song, bool withData = true) {
    auto le = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string body = "RMID" + std::string("LIST") + le(4) + "INFO";
    if (withData) body += "data" + le(uint32_t(song.size())) + song + (song.size() % 2 ? "\0" : "");
    return "RIFF" + le(uint32_t(body.size())) + body;
}

TEST_F(RenderTool, FailuresGiveOneLineAndANonZeroExit) {
    std::ofstream(path("text.mid")) << "this is not MIDI\n";
    const std::string tiny = fileBytes(TARVIK_TINY_MIDI);
    writeBytes(path("cut.mid"), tiny.substr(0, tiny.size() - 10));
    writeBytes(path("nodata.rmi"), rmidOf(tiny, false));
    // States: the plug-in's own bank, then broken copies of it.
    ASSERT_EQ(run({"--list", "--save-state", path("bank.fxb")}).exitCode, 0);
    const std::string bank = fileBytes(path("bank.fxb"));
    writeBytes(path("other.fxb"), bank.substr(0, 16) + "amsy" + bank.substr(20));
    writeBytes(path("cut.fxb"), bank.substr(0, bank.size() - 100));
    writeBytes(path("junk.bin"), std::string(1000, '\x5A'));
    writeBytes(path("junk-of-a-state-size.bin"), std::string(48 + 324, '\x5A'));
    // A program file of the chunk form, which holds the whole bank, cut short.
    auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    writeBytes(path("cut.fxp"), "CcnK" + be(31204) + "FPCh" + be(1) + "QDWM" + be(1) + be(59) +
                                    std::string(28, '\0') + be(31152) + bank.substr(160, 1000));
    writeBytes(path("empty.bin"), "");
    const std::string out = path("out.wav");
    struct Case {
        std::vector<std::string> args;
        const char* says;
        int exitCode;  // 2: the command line is wrong; 1: a file or the plug-in is
    };
    const std::vector<Case> cases = {
        {{path("missing.mid"), out}, "cannot open", 1},
        {{path("text.mid"), out}, "not a standard MIDI file", 1},
        {{path("cut.mid"), out}, "truncated", 1},
        {{path("nodata.rmi"), out}, "an RMID file without a MIDI data chunk", 1},
        {{"--plugin", TARVIK_TINY_MIDI, TARVIK_TINY_MIDI, out}, "cannot load plug-in", 1},
        {{"--plugin", path("nothing.so"), TARVIK_TINY_MIDI, out}, "cannot load plug-in", 1},
        {{"--plugin", TARVIK_NOT_A_PLUGIN, TARVIK_TINY_MIDI, out},
         "exports neither VSTPluginMain nor main",
         1},
        {{"--plugin", TARVIK_REFUSING_PLUGIN, TARVIK_TINY_MIDI, out}, "refused to load", 1},
        {{"--plugin", TARVIK_REFUSING_PLUGIN, "--list"}, "refused to load", 1},
        {{"--program", "No Such Program", TARVIK_TINY_MIDI, out}, "unknown program 'No Such Program'", 1},
        {{"--program", "96", TARVIK_TINY_MIDI, out},
         "unknown program '96' (the plug-in has programs 0-95",
         1},
        {{"--program", "0x10", TARVIK_TINY_MIDI, out}, "unknown program '0x10'", 1},
        {{"--set", "NoSuchParam=0.5", TARVIK_TINY_MIDI, out}, "unknown parameter 'NoSuchParam'", 1},
        {{"--set", "59=0.5", TARVIK_TINY_MIDI, out},
         "unknown parameter '59' (the plug-in has parameters 0-58",
         1},
        {{"--set", "Volume=0x1", TARVIK_TINY_MIDI, out}, "bad value for --set Volume: '0x1'", 2},
        {{"--state", path("missing.bin"), TARVIK_TINY_MIDI, out}, "cannot open", 1},
        {{"--state", path("empty.bin"), TARVIK_TINY_MIDI, out}, "is empty", 1},
        {{"--state", path("junk.bin"), TARVIK_TINY_MIDI, out},
         "neither a bank (.fxb) nor a program (.fxp) file (no 'CcnK' at its start) nor a Tarvik state (1000 "
         "bytes, which no state takes)",
         1},
        {{"--state", TARVIK_TINY_MIDI, "--list"}, "nor a Tarvik state (", 1},
        {{"--state", path("junk-of-a-state-size.bin"), "--list"},
         "is not a Tarvik state: its header gives",
         1},
        {{"--state", path("cut.fxp"), "--list"}, "its chunk of 31152 bytes (a whole bank's", 1},
        {{"--state", path("other.fxb"), TARVIK_TINY_MIDI, out}, "belongs to another plug-in (id 'amsy'", 1},
        {{"--state", path("cut.fxb"), TARVIK_TINY_MIDI, out}, "is cut short", 1},
        {{"--polyphony", "21", TARVIK_TINY_MIDI, out}, "bad value for --polyphony", 2},
        {{"--bend-range", "0", TARVIK_TINY_MIDI, out}, "bad value for --bend-range", 2},
        {{"--plugin", TARVIK_EFFECT_PLUGIN, "--polyphony", "8", "--list"}, "settings of Tarvik only", 1},
        {{"--rate", "0", TARVIK_TINY_MIDI, out}, "bad value for --rate", 2},
        {{"--block", "many", TARVIK_TINY_MIDI, out}, "bad value for --block", 2},
        {{"--tail", "-3", TARVIK_TINY_MIDI, out}, "bad value for --tail", 2},
        {{"--set", "Volume=2", TARVIK_TINY_MIDI, out}, "bad value for --set Volume", 2},
        {{"--format", "mp3", TARVIK_TINY_MIDI, out}, "unknown format 'mp3' (wav, wav16,", 2},
        {{"--format", "flac", TARVIK_TINY_MIDI, out}, "--format flac does not match the name", 2},
        {{"--bogus", TARVIK_TINY_MIDI, out}, "unknown option --bogus", 2},
        {{"--", "-song.mid", out}, "cannot open -song.mid", 1},
        {{TARVIK_TINY_MIDI, path("out.ogg")}, "cannot tell the audio format", 2},
        {{TARVIK_TINY_MIDI, dir + "/no/such/dir/out.wav"}, "/no/such/dir/out.wav: no such folder", 1},
        {{TARVIK_TINY_MIDI, dir + "/"}, "cannot tell the audio format", 2},
        {{"--format", "wav", TARVIK_TINY_MIDI, dir}, "that is a folder", 1},
        {{}, "no MIDI file given", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("tarvik-render: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("System error"), std::string::npos) << r.err;
        EXPECT_FALSE(exists(out)) << "left an output file";
    }
}

// The bank and raw state files the tool writes load back to the same state and save again byte for byte; a
// bank written by hand around the raw chunk loads too. A program file holds one program and loads into the
// current slot alone, in its form of parameter values and in the chunk form, which holds the whole bank.
TEST_F(RenderTool, StateTravelsAsBankProgramOrRawChunk) {
    const RunResult saved = run({"--list", "--program", "7", "--set", "47=0.125", "--polyphony", "8",
                                 "--bend-range", "12", "--save-state", path("a.fxb")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    for (const char* name : {"a.fxb", "a.bin"}) {
        SCOPED_TRACE(name);
        if (std::string(name) != "a.fxb") {
            ASSERT_EQ(run({"--list", "--state", path("a.fxb"), "--save-state", path(name)}).exitCode, 0);
        }
        const RunResult loaded =
            run({"--list", "--state", path(name), "--save-state", path(std::string("b-") + name)});
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
        EXPECT_NE(loaded.out.find("(current 7)"), std::string::npos);
        EXPECT_NE(loaded.out.find("\n8 voices, pitch-bend range 12 semitones\n"), std::string::npos)
            << loaded.out;
        EXPECT_NE(listLine(loaded.out, "Volume").find("0.125000"), std::string::npos);
        EXPECT_NE(loaded.out.find("\n  95  Off the Wall\n"), std::string::npos);
        EXPECT_EQ(fileBytes(path(std::string("b-") + name)), fileBytes(path(name)));
    }
    const std::string bank = fileBytes(path("a.fxb")), raw = fileBytes(path("a.bin"));
    EXPECT_EQ(bank.substr(0, 12), std::string("CcnK\0\0\x7A\x48"
                                              "FBCh",
                                              12));

    // Format version 1, fields as the format describes them, around the raw chunk.
    auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    writeBytes(path("hand.fxb"), "CcnK" + be(uint32_t(152 + raw.size())) + "FBCh" + be(1) + "QDWM" + be(1) +
                                     be(96) + std::string(128, '\0') + be(uint32_t(raw.size())) + raw);
    const RunResult hand = run({"--list", "--state", path("hand.fxb")});
    ASSERT_EQ(hand.exitCode, 0) << hand.err;
    EXPECT_NE(hand.out.find("\n   2  Lucid Dreams\n"), std::string::npos) << "program names survive";
    EXPECT_NE(hand.out.find("(current 7)"), std::string::npos);

    // Program files: the values form written now, and the chunk form written before it.
    ASSERT_EQ(run({"--list", "--state", path("a.fxb"), "--save-state", path("a.fxp")}).exitCode, 0);
    const std::string program = fileBytes(path("a.fxp"));
    EXPECT_EQ(program.size(), 56u + 4 * 59);
    EXPECT_EQ(program.substr(8, 4), "FxCk");
    EXPECT_EQ(program.substr(28, 13), std::string("Spacious Pad\0", 13)) << "the current program's name";
    writeBytes(path("chunk.fxp"), "CcnK" + be(uint32_t(52 + raw.size())) + "FPCh" + be(1) + "QDWM" + be(1) +
                                      be(59) + std::string(28, '\0') + be(uint32_t(raw.size())) + raw);
    for (const char* name : {"a.fxp", "chunk.fxp"}) {
        SCOPED_TRACE(name);
        const RunResult loaded = run({"--list", "--program", "3", "--save-state", path("three.fxb")});
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
        const RunResult into = run(
            {"--list", "--state", path("three.fxb"), "--state", path(name), "--save-state", path("b.fxp")});
        ASSERT_EQ(into.exitCode, 0) << into.err;
        EXPECT_NE(into.out.find("(current 3)"), std::string::npos) << into.out;
        EXPECT_NE(into.out.find("\n   3  Spacious Pad\n"), std::string::npos);
        EXPECT_NE(into.out.find("\n   7  Spacious Pad\n"), std::string::npos);  // the factory's own
        EXPECT_NE(listLine(into.out, "Volume").find("0.125000"), std::string::npos);
        EXPECT_NE(into.out.find("\n16 voices, pitch-bend range 2 semitones\n"), std::string::npos);
        EXPECT_EQ(fileBytes(path("b.fxp")).substr(56), program.substr(56)) << "the same values";
    }

    // Banks of parameter values fill their programs from the first. One of format version 2 selects its
    // current program; one of version 1 names none, and the current program stays (7, of a.fxb).
    std::string renamed = program;
    renamed.replace(28, 4, "Wide");
    for (const auto& [version, current] :
         {std::pair<uint32_t, const char*>{2, "(current 1)"}, {1, "(current 7)"}}) {
        writeBytes(path("values.fxb"), "CcnK" + be(uint32_t(148 + 2 * program.size())) + "FxBk" +
                                           be(version) + "QDWM" + be(1) + be(2) + be(version == 2 ? 1 : 0) +
                                           std::string(124, '\0') + program + renamed);
        const RunResult values = run({"--list", "--state", path("a.fxb"), "--state", path("values.fxb")});
        ASSERT_EQ(values.exitCode, 0) << values.err;
        EXPECT_NE(values.out.find(current), std::string::npos) << version;
        EXPECT_NE(values.out.find("\n   0  Spacious Pad\n   1  Wideious Pad\n   2  Lucid Dreams\n"),
                  std::string::npos)
            << values.out;
        EXPECT_NE(values.out.find("\n8 voices, pitch-bend range 12 semitones\n"), std::string::npos);
        EXPECT_NE(listLine(values.out, "Volume").find("0.125000"), std::string::npos);
    }
}

// Out-of-range values in every file a tool loads reach Tarvik held to their range (--set refuses them).
TEST_F(RenderTool, OutOfRangeValuesInFilesAreHeldToTheirRange) {
    auto le = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    ASSERT_EQ(run({"--list", "--save-state", path("start.bin")}).exitCode, 0);
    std::string raw = fileBytes(path("start.bin"));
    ASSERT_EQ(raw.size(), 31152u);
    raw.replace(12, 4, le(0));                          // bend range 0
    raw.replace(20, 4, le(0));                          // no voices
    raw.replace(48 + 32 + 4 * 47, 4, le(bits(4.0f)));   // program 0's Volume
    raw.replace(48 + 32 + 4 * 20, 4, le(bits(-7.5f)));  // and Flt-Frq
    writeBytes(path("raw.bin"), raw);
    writeBytes(path("raw.fxb"), "CcnK" + be(uint32_t(152 + raw.size())) + "FBCh" + be(1) + "QDWM" + be(1) +
                                    be(96) + std::string(128, '\0') + be(uint32_t(raw.size())) + raw);
    std::string values;
    for (int i = 0; i < 59; ++i) values += be(bits(i == 47 ? 4.0f : (i == 20 ? -7.5f : 0.5f)));
    writeBytes(path("values.fxp"), "CcnK" + be(uint32_t(48 + values.size())) + "FxCk" + be(1) + "QDWM" +
                                       be(1) + be(59) + std::string(28, '\0') + values);
    const struct {
        std::vector<std::string> args;
        bool settings;  // the file carries voices and bend range
    } cases[] = {{{"--state", path("raw.bin")}, true},
                 {{"--state", path("raw.fxb")}, true},
                 {{"--state", path("values.fxp")}, false}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"--list"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << c.args[1] << ": " << r.err;
        EXPECT_NE(listLine(r.out, "Volume").find("1.000000"), std::string::npos) << listLine(r.out, "Volume");
        EXPECT_NE(listLine(r.out, "Flt-Frq").find("0.000000"), std::string::npos)
            << listLine(r.out, "Flt-Frq");
        if (c.settings) {
            EXPECT_NE(r.out.find("\n1 voice, pitch-bend range 1 semitone\n"), std::string::npos) << r.out;
        }
    }
}

// A tuning joins the state, in a bank file too (a program file holds one
// program's values only); 12-TET takes it out again, back to the plain
// state's bytes; a bad scale is refused with its line.
TEST_F(RenderTool, TuningTravelsWithTheStateAndTwelveTetRemovesIt) {
    writeBytes(path("fifths.scl"), "! fifths\nPure fifths\n2\n3/2\n2/1\n");
    writeBytes(path("fifths.kbm"), "0\n0\n127\n60\n69\n432.0\n2\n");
    ASSERT_EQ(run({"--list", "--save-state", path("plain.bin")}).exitCode, 0);
    for (const char* name : {"tuned.fxb", "tuned.bin"}) {
        SCOPED_TRACE(name);
        const RunResult tuned = run({"--list", "--tuning", path("fifths.scl") + "," + path("fifths.kbm"),
                                     "--save-state", path(name)});
        ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
        EXPECT_NE(fileBytes(path(name)).find("Pure fifths"), std::string::npos);
        const RunResult reset =
            run({"--list", "--state", path(name), "--tuning", "12-TET", "--save-state", path("reset.bin")});
        ASSERT_EQ(reset.exitCode, 0) << reset.err;
        EXPECT_EQ(fileBytes(path("reset.bin")), fileBytes(path("plain.bin")));
    }
    writeBytes(path("bad.scl"), "bad\n2\n3/2\n0/2\n");
    const RunResult bad = run({"--list", "--tuning", path("bad.scl")});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find(path("bad.scl") + ": line 4: the ratio 0/2 is not above 0"), std::string::npos)
        << bad.err;
}

TEST_F(RenderTool, WarningsDoNotStopTheRender) {
    const std::string tiny = fileBytes(TARVIK_TINY_MIDI);
    writeBytes(path("junk-after.mid"), tiny + "garbage");
    writeBytes(path("song.rmi"), rmidOf(tiny));
    ASSERT_EQ(
        run({"--format", "wav32", "--tail", "0", "--quiet", TARVIK_TINY_MIDI, path("plain.wav")}).exitCode,
        0);
    struct Case {
        std::vector<std::string> args;
        const char* warns;  // nullptr: nothing
    };
    const Case cases[] = {
        {{path("junk-after.mid")}, "junk-after.mid: 7 bytes after the last track ignored"},
        {{path("song.rmi")}, nullptr},
        {{"--plugin", TARVIK_EFFECT_PLUGIN, TARVIK_TINY_MIDI}, "is not an instrument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"--format", "wav32", "--tail", "0", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(path("out.wav"));
        const RunResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (c.warns == nullptr) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(fileBytes(path("out.wav")), fileBytes(path("plain.wav")))
                << "the wrapped song plays as itself";
        } else {
            EXPECT_EQ(r.err.rfind("tarvik-render: warning: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.warns), std::string::npos) << r.err;
        }
    }
}

TEST_F(RenderTool, HelpAndVersionGoToStandardOutput) {
    const RunResult r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("Usage: tarvik-render", 0), 0u);
    const RunResult v = run({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out, "tarvik-render (Tarvik) " TARVIK_VERSION "\n");
}

// The viewer's options, none of which needs a display.
TEST_F(RenderTool, ViewerAnswersHelpVersionAndRefusesBadPrograms) {
    const RunResult help = run({"--help"}, TARVIK_VIEWER_EXE);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: tarvik-viewer", 0), 0u);
    EXPECT_EQ(run({"--version"}, TARVIK_VIEWER_EXE).out, "tarvik-viewer (Tarvik) " TARVIK_VERSION "\n");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--program", "200"}, "unknown program '200' (the plug-in has programs 0-95, or give a name)"},
        {{"--program", "abc"}, "unknown program 'abc'"},
        {{"--program=0x10"}, "unknown program '0x10'"},
        {{"--seconds", "1e3"}, "bad value for --seconds"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--program"}, "needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const RunResult r = run(c.args, TARVIK_VIEWER_EXE);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.rfind("tarvik-viewer: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A name in any letter case passes; with no display the window is what fails.
    const RunResult named = run({"--program", "LUCID dreams", "--seconds", "0.1"}, TARVIK_VIEWER_EXE);
    EXPECT_TRUE(named.exitCode == 0 || named.err == "tarvik-viewer: no X display\n") << named.err;
}

// Needs the plug-in shell: names, programs and the parameter table.
TEST_F(RenderTool, ListShowsTarviksParametersAndPrograms) {
    const RunResult r = run({"--list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\n59 parameters:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n96 programs (current 0):\n"), std::string::npos) << r.out;
    EXPECT_EQ(section(r.out, "parameters:").size(), 59u);
    EXPECT_EQ(section(r.out, "programs (current 0):").size(), 96u);
    EXPECT_NE(listLine(r.out, "Osc1-Semi").rfind("   0  Osc1-Semi", 0), std::string::npos);
    EXPECT_NE(listLine(r.out, "Dual Voice").rfind("  42  Dual Voice", 0), std::string::npos);
    EXPECT_NE(listLine(r.out, "Ch-Mod").rfind("  58  Ch-Mod", 0), std::string::npos);
    EXPECT_NE(r.out.find("\n   2  Lucid Dreams\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n  95  Off the Wall\n"), std::string::npos);
    // Each value as the panel reads it out, with its unit, beside the raw value.
    const std::vector<std::string> parameters = section(r.out, "parameters:");
    for (int i = 0; i < static_cast<int>(parameters.size()); ++i) {
        const std::string& line = parameters[static_cast<size_t>(i)];
        const float raw = std::stof(line.substr(line.find_last_of(' ') + 1));
        char text[32];
        Instrument::parameterText(i, raw, text, sizeof text);
        EXPECT_EQ(line.substr(27, line.find_last_of(' ') - 27).find(std::string(text) + " "), 0u) << line;
    }
    EXPECT_NE(listLine(r.out, "Flt-Frq").find(" Hz "), std::string::npos) << listLine(r.out, "Flt-Frq");
    EXPECT_NE(listLine(r.out, "EG1-Atk").find("7ms "), std::string::npos) << listLine(r.out, "EG1-Atk");
}

// Needs the plug-in shell's programs and chunk.
TEST_F(RenderTool, ProgramSettingsAndStateReachTarvik) {
    const RunResult named = run({"--list", "--program", "lucid dreams", "--set", "Volume=0.25"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_NE(named.out.find("96 programs (current 2)"), std::string::npos);
    EXPECT_NE(listLine(named.out, "Volume").find("0.250000"), std::string::npos)
        << listLine(named.out, "Volume");
    EXPECT_NE(run({"--list", "--program", "rez pad"}).out.find("(current 41)"), std::string::npos);
    EXPECT_NE(run({"--list", "--program", "REZ PAD II"}).out.find("(current 66)"), std::string::npos);
    EXPECT_NE(run({"--list", "--program", "66"}).out.find("(current 66)"), std::string::npos);

    const RunResult saved = run({"--program", "7", "--set", "47=0.125", "--tail", "0", "--quiet",
                                 "--save-state", path("state.bin"), TARVIK_TINY_MIDI, path("a.wav")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const RunResult loaded = run({"--list", "--state", path("state.bin")});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("(current 7)"), std::string::npos);
    EXPECT_NE(listLine(loaded.out, "Volume").find("0.125000"), std::string::npos);

    // The demo changes to program 24 half-way, unless its program changes are left out.
    const std::pair<std::vector<std::string>, const char*> demo[] = {
        {{}, "(current 24)"}, {{"--ignore-program-changes"}, "(current 3)"}};
    for (const auto& [extra, says] : demo) {
        std::vector<std::string> args{"--program",     "Softpad",      "--tail",         "0",
                                      "--quiet",       "--save-state", path("demo.bin"), TARVIK_DEMO_MIDI,
                                      path("demo.wav")};
        args.insert(args.begin(), extra.begin(), extra.end());
        ASSERT_EQ(run(args).exitCode, 0);
        EXPECT_NE(run({"--list", "--state", path("demo.bin")}).out.find(says), std::string::npos) << says;
    }
}

// The output named after the song never replaces a file unasked; a named one does.
TEST_F(RenderTool, ADerivedOutputNameReplacesNoFileWithoutForce) {
    writeSingleNote(path("song.mid"), 0, 96);
    const struct {
        std::vector<std::string> args;
        int exitCode;
        bool replaced;
    } cases[] = {
        {{path("song.mid")}, 1, false},
        {{"--force", path("song.mid")}, 0, true},
        {{path("song.mid"), path("song.wav")}, 0, true},
        {{"-o", path("song.wav"), path("song.mid")}, 0, true},
    };
    for (const auto& c : cases) {
        std::ofstream(path("song.wav")) << "keep";
        std::vector<std::string> args{"--quiet", "--tail", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << args.back() << ": " << r.err;
        EXPECT_EQ(readText(path("song.wav")) != "keep", c.replaced) << args.back();
        if (!c.replaced) {
            EXPECT_EQ(r.err,
                      "tarvik-render: song.wav exists; name the output to replace it, or add --force\n");
        }
    }
}

// Tarvik flushes its states to exact zero, so its tail ends well before the limit.
TEST_F(RenderTool, DemoIsAudibleAndItsTailEndsInSilence) {
    const RunResult r = run({"--format", "wav32", TARVIK_DEMO_MIDI, path("demo.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("cut at the limit"), std::string::npos) << r.err;
    const Audio audio = readAudio(path("demo.wav"));
    const long songFrames = std::lround(28.4 * 44100);
    EXPECT_GT(audio.info.frames, songFrames);
    EXPECT_LT(audio.info.frames, songFrames + 10 * 44100);
    EXPECT_TRUE(audio.allFinite());
    EXPECT_GT(audio.rms(), 0.05);
}

TEST_F(RenderTool, AmsynthRendersAudibly) {
    if (!haveAmsynth()) GTEST_SKIP() << "amsynth's VST plug-in is not installed";
    const RunResult r = run({"--plugin", TARVIK_AMSYNTH_VST, "--format", "wav32", "--tail", "2",
                             TARVIK_DEMO_MIDI, path("amsynth.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Audio audio = readAudio(path("amsynth.wav"));
    EXPECT_EQ(audio.info.channels, 2);
    EXPECT_GE(audio.info.frames, std::lround(28.4 * 44100));
    EXPECT_TRUE(audio.allFinite());
    EXPECT_GT(audio.rms(), 0.05) << "amsynth through our host should be clearly audible";
}

// A note at 0.25 s lands 273 frames into a 512-frame block: only an exact
// deltaFrames makes it start on frame 11025 (the first sample may still be 0).
void expectNoteStartsOnItsFrame(const RunResult& r, const Audio& audio) {
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const long first = audio.firstFrameAbove(0.0f);
    EXPECT_GE(first, 11025);
    EXPECT_LE(first, 11025 + 2);
}

TEST_F(RenderTool, NoteStartsOnItsFrame) {
    writeSingleNote(path("late.mid"), 48, 96);
    for (const char* block : {"512", "100"}) {
        SCOPED_TRACE(block);
        const RunResult r =
            run({"--block", block, "--format", "wav32", "--tail", "0", path("late.mid"), path("late.wav")});
        expectNoteStartsOnItsFrame(r, readAudio(path("late.wav")));
    }
}

TEST_F(RenderTool, AmsynthNoteStartsOnItsFrame) {
    if (!haveAmsynth()) GTEST_SKIP() << "amsynth's VST plug-in is not installed";
    writeSingleNote(path("late.mid"), 48, 96);
    const RunResult r = run({"--plugin", TARVIK_AMSYNTH_VST, "--format", "wav32", "--tail", "0",
                             path("late.mid"), path("late.wav")});
    expectNoteStartsOnItsFrame(r, readAudio(path("late.wav")));
}

// amsynth keeps its state as one preset; what we save must load and save back byte for byte.
TEST_F(RenderTool, AmsynthStateRoundTrips) {
    if (!haveAmsynth()) GTEST_SKIP() << "amsynth's VST plug-in is not installed";
    const RunResult saved = run({"--plugin", TARVIK_AMSYNTH_VST, "--list", "--set", "amp_release=0.75",
                                 "--save-state", path("first.state")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(listLine(saved.out, "amp_release").find("0.750000"), std::string::npos);
    const RunResult loaded = run({"--plugin", TARVIK_AMSYNTH_VST, "--list", "--state", path("first.state"),
                                  "--save-state", path("second.state")});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    const std::string first = readText(path("first.state"));
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(readText(path("second.state")), first);
}
