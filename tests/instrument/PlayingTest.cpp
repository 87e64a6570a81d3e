// What a player sets on the instrument: controllers taught from the panel,
// the sustain pedal option and the tuning, and how the state carries them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Instrument.h"
#include "ScalaTuning.h"

namespace {

void controller(Instrument& instrument, int channel, int number, int value) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(number),
                              static_cast<uint8_t>(value)};
    instrument.queueMidi(0, bytes, 3);
    float left[64], right[64];
    float* const outputs[2] = {left, right};
    instrument.process(outputs, 64);
}

std::vector<uint8_t> saved(Instrument& instrument) {
    const uint8_t* data = nullptr;
    const size_t size = instrument.saveState(data);
    return std::vector<uint8_t>(data, data + size);
}

TEST(MidiLearn, TheNextControllerMovedDrivesTheParameter) {
    Instrument instrument;
    instrument.learnController(param::kFltFrq);
    EXPECT_EQ(instrument.learningParameter(), param::kFltFrq);
    // Bank select, the pedal, data entry, RPN/NRPN and channel mode messages are passed over.
    for (int refused : {0, 32, 64, 6, 38, 96, 97, 98, 99, 100, 101, 120, 123, 127})
        controller(instrument, 0, refused, 5);
    EXPECT_EQ(instrument.learningParameter(), param::kFltFrq);
    controller(instrument, 9, 21, 64);  // any channel
    EXPECT_EQ(instrument.learningParameter(), -1);
    EXPECT_EQ(instrument.learnedController(param::kFltFrq), 21);
    EXPECT_FLOAT_EQ(instrument.parameter(param::kFltFrq), 64 / 127.0f);
    controller(instrument, 0, 21, 127);
    EXPECT_FLOAT_EQ(instrument.parameter(param::kFltFrq), 1.0f);
    EXPECT_EQ(instrument.parameterOfController(21), param::kFltFrq);

    // A taught controller wins over the fixed map; the parameter's own controller still drives it.
    const int fixed = instrument.controllerOfParameter(param::kVolume);
    const int other = instrument.controllerOfParameter(param::kFltFrq);
    instrument.learnController(param::kFltFrq);
    controller(instrument, 0, fixed, 0);
    EXPECT_FLOAT_EQ(instrument.parameter(param::kFltFrq), 0.0f);
    EXPECT_EQ(instrument.learnedController(param::kFltFrq), fixed);  // one taught controller a parameter
    EXPECT_EQ(instrument.parameterOfController(21), instrument.controllerParam[21]);
    const float volume = instrument.parameter(param::kVolume);
    controller(instrument, 0, fixed, 100);
    EXPECT_EQ(instrument.parameter(param::kVolume), volume);
    controller(instrument, 0, other, 127);
    EXPECT_FLOAT_EQ(instrument.parameter(param::kFltFrq), 1.0f);

    // A second request replaces the first; a cancelled one binds nothing.
    instrument.learnController(param::kVolume);
    instrument.learnController(param::kFltRes);
    instrument.cancelLearn();
    controller(instrument, 0, 22, 10);
    EXPECT_EQ(instrument.learnedController(param::kFltRes), -1);
    EXPECT_EQ(instrument.learnedController(param::kVolume), -1);

    instrument.forgetController(param::kFltFrq);
    EXPECT_EQ(instrument.learnedController(param::kFltFrq), -1);
    instrument.learnController(param::kFltRes);
    controller(instrument, 0, 23, 10);
    instrument.resetControllerMap();
    EXPECT_EQ(instrument.learnedController(param::kFltRes), -1);
    EXPECT_EQ(saved(instrument).size(), static_cast<size_t>(kChunkSize));
}

// Ignored, the pedal changes no sample, though its events still take their
// frames among the notes.
TEST(SustainPedal, IgnoredRendersAsASongWithoutIt) {
    auto song = [](bool pedal) {
        Instrument instrument;
        instrument.setSustainPedalOn(false);
        std::vector<float> left(4 * 512), right(4 * 512);
        for (int block = 0; block < 4; ++block) {
            const uint8_t on[3] = {0x90, static_cast<uint8_t>(60 + block), 100};
            const uint8_t off[3] = {0x80, static_cast<uint8_t>(60 + block), 0};
            const uint8_t down[3] = {0xB0, 64, 127}, up[3] = {0xB0, 64, 0};
            instrument.queueMidi(10, on, 3);
            if (pedal) instrument.queueMidi(77, down, 3);
            instrument.queueMidi(300, off, 3);
            if (pedal) instrument.queueMidi(401, up, 3);
            float* const outputs[2] = {left.data() + 512 * block, right.data() + 512 * block};
            instrument.process(outputs, 512);
        }
        return std::make_pair(left, right);
    };
    EXPECT_EQ(song(true), song(false));
}

TEST(PlayingState, DefaultsKeepThePlainLayoutAndTheRestRoundTrips) {
    Instrument source;
    const std::vector<uint8_t> plain = saved(source);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kChunkSize));

    source.learnController(param::kFltFrq);
    controller(source, 0, 21, 30);
    source.setSustainPedalOn(false);
    const auto nineteen = tuning::tuningFromTexts("19.scl", "19 equal\n1\n63.1578947\n", "",
                                                  "");  // one step of 19-EDO, repeated
    ASSERT_TRUE(nineteen.ok()) << nineteen.error;
    source.setTuning(&nineteen.value.pitches, nineteen.value.name.c_str());
    const std::vector<uint8_t> extended = saved(source);
    ASSERT_EQ(extended.size(), static_cast<size_t>(kChunkSize + kExtensionSize));
    // The header is today's: a reader of the plain layout takes the bank and passes over the rest.
    EXPECT_EQ(std::memcmp(extended.data(), plain.data(), kChunkHeaderSize), 0);

    Instrument target;
    ASSERT_TRUE(target.loadState(extended.data(), extended.size()).loaded);
    EXPECT_EQ(target.learnedController(param::kFltFrq), 21);
    EXPECT_FALSE(target.sustainPedalOn());
    EXPECT_FALSE(target.engine.sustainPedalHonoured());
    char name[kTuningNameSize];
    target.tuningName(name, sizeof name);
    EXPECT_STREQ(name, "19 equal");
    ASSERT_NE(target.engine.tuning(), nullptr);
    EXPECT_EQ(std::memcmp(target.engine.tuning(), &nineteen.value.pitches, sizeof(KeyPitches)), 0);
    EXPECT_EQ(saved(target), extended);

    // Today's layout means no taught controllers, the pedal on and 12-TET.
    ASSERT_TRUE(target.loadState(plain.data(), plain.size()).loaded);
    EXPECT_EQ(target.learnedController(param::kFltFrq), -1);
    EXPECT_TRUE(target.sustainPedalOn());
    EXPECT_TRUE(target.engine.sustainPedalHonoured());
    EXPECT_EQ(target.engine.tuning(), nullptr);
    EXPECT_EQ(saved(target), plain);
}

TEST(PlayingState, AnExtensionsEntriesOutOfRangeAreDropped) {
    Instrument source;
    source.learnController(param::kFltFrq);
    controller(source, 0, 21, 30);
    std::vector<uint8_t> state = saved(source);
    ASSERT_EQ(state.size(), static_cast<size_t>(kChunkSize + kExtensionSize));
    uint8_t* learned = state.data() + kChunkSize + 16;
    learned[64] = param::kVolume;  // the pedal is never taught
    learned[22] = 100;             // no host parameter
    uint8_t* pitches = learned + kMidiControllers;
    state[kChunkSize + 12] |= 2;  // tuned, with pitches beyond the engine's
    for (int key = 0; key < 128; ++key) pitches[2 * key] = 0xFF, pitches[2 * key + 1] = 0x7F;
    Instrument target;
    ASSERT_TRUE(target.loadState(state.data(), state.size()).loaded);
    EXPECT_EQ(target.learnedController(param::kFltFrq), 21);
    EXPECT_EQ(target.parameterOfController(64), target.controllerParam[64]);
    EXPECT_EQ(target.parameterOfController(22), target.controllerParam[22]);
    ASSERT_NE(target.engine.tuning(), nullptr);
    EXPECT_EQ(target.engine.tuning()->pitch[60], kMaxKeyPitch);
    // Cut short, it is no extension: the bank loads, the rest keeps its defaults.
    ASSERT_TRUE(target.loadState(state.data(), state.size() - 1).loaded);
    EXPECT_EQ(target.learnedController(param::kFltFrq), -1);
}

}  // namespace
