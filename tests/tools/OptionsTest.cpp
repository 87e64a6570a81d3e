// tarvik-render's option parsing: values, the output's format and the refusals.
#include <gtest/gtest.h>

#include "Options.h"

namespace {
Options parse(std::vector<std::string> args) { return parseOptions(args); }
}  // namespace

TEST(RenderOptions, ValuesInBothSpellings) {
    const Options o =
        parse({"--rate=48000", "--block", "64", "--tail", "2.5", "--program", "Lucid Dreams", "--set",
               "Volume=0.25", "--set=3=1", "--plugin", "x.so", "song.mid", "out.flac"});
    EXPECT_EQ(o.sampleRate, 48000);
    EXPECT_EQ(o.blockSize, 64);
    EXPECT_DOUBLE_EQ(o.maxTailSeconds, 2.5);
    EXPECT_EQ(o.program, "Lucid Dreams");
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[0].first, "Volume");
    EXPECT_EQ(o.settings[0].second, 0.25f);
    EXPECT_EQ(o.settings[1].first, "3");
    EXPECT_EQ(o.midiPath, "song.mid");
    EXPECT_EQ(o.outputPath, "out.flac");
    EXPECT_EQ(o.format, AudioFormat::Flac24);
}

TEST(RenderOptions, FormatFromOptionOrExtension) {
    struct Case {
        std::vector<std::string> args;
        AudioFormat format;
        const char* output;
    };
    const Case cases[] = {
        {{"dir/song.mid"}, AudioFormat::Wav24, "song.wav"},
        {{"song.mid", "OUT.WAV"}, AudioFormat::Wav24, "OUT.WAV"},
        {{"--format", "wav16", "song.mid", "a.wav"}, AudioFormat::Wav16, "a.wav"},
        {{"--format", "wav32", "song.mid", "a.bin"}, AudioFormat::WavFloat, "a.bin"},
        {{"--format", "flac16", "song"}, AudioFormat::Flac16, "song.flac"},
        {{"-o", "x.flac", "song.mid"}, AudioFormat::Flac24, "x.flac"},
        {{"--format", "wav", "song.mid", "a.wav"}, AudioFormat::Wav24, "a.wav"},
        {{"--format", "flac16", "song.mid", "a.FLAC"}, AudioFormat::Flac16, "a.FLAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const Options o = parse(c.args);
        EXPECT_EQ(o.format, c.format);
        EXPECT_EQ(o.outputPath, c.output);
    }
}

TEST(RenderOptions, ListHelpAndVersionNeedNoSong) {
    EXPECT_TRUE(parse({"--list"}).list);
    EXPECT_TRUE(parse({"--help", "--rate", "1"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
}

TEST(RenderOptions, DoubleDashEndsTheOptions) {
    const Options o = parse({"--polyphony", "8", "--bend-range=12", "--", "-song.mid", "--out.wav"});
    EXPECT_EQ(o.polyphony, 8);
    EXPECT_EQ(o.bendRange, 12);
    EXPECT_EQ(o.midiPath, "-song.mid");
    EXPECT_EQ(o.outputPath, "--out.wav");
    EXPECT_FALSE(parse({"--", "--help"}).help);
}

TEST(RenderOptions, BadValuesAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--rate", "44.1k", "s.mid"},
        {"--rate", "100", "s.mid"},
        {"--rate", "44100.5", "s.mid"},
        {"--block", "0", "s.mid"},
        {"--block", "65536", "s.mid"},
        {"--tail", "-1", "s.mid"},
        {"--tail", "nan", "s.mid"},
        {"--tail", "1e1", "s.mid"},
        {"--tail", " 1", "s.mid"},
        {"--rate", "0xAC44", "s.mid"},
        {"--gain", "-inf", "s.mid"},
        {"--set", "Volume=0x1", "s.mid"},
        {"--polyphony", "0", "s.mid"},
        {"--polyphony", "21", "s.mid"},
        {"--polyphony", "8.5", "s.mid"},
        {"--bend-range", "13", "s.mid"},
        {"--format", "flac", "s.mid", "a.wav"},
        {"--format", "wav16", "s.mid", "a.flac"},
        {"--set", "Volume", "s.mid"},
        {"--set", "=0.5", "s.mid"},
        {"--set", "Volume=1.5", "s.mid"},
        {"--set", "Volume=", "s.mid"},
        {"--format", "mp3", "s.mid"},
        {"--frobnicate", "s.mid"},
        {"--list=yes"},
        {"--list", "s.mid"},
        {"s.mid", "out.ogg"},
        {"s.mid", "a.wav", "b.wav"},
        {"--format", "wav16", "s.mid", "s.mid"},
        {"s.mid", "--rate"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_THROW(parse(args), UsageError);
    }
}
