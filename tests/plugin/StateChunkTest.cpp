// The state chunk: layout, round trips, the older layout, and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestHost.h"

namespace {

using Bytes = std::vector<unsigned char>;

size_t valueAt(int program, int value) { return 48 + program * 324 + 32 + 4 * value; }

Bytes header(int32_t layout, int32_t programs, int32_t current, int32_t range, int32_t poly) {
    Bytes b(48, 0);
    putChunkInt(b, 0, layout);
    putChunkInt(b, 4, programs);
    putChunkInt(b, 8, current);
    putChunkInt(b, 12, range);
    putChunkInt(b, 16, 11);
    putChunkInt(b, 20, poly);
    putChunkInt(b, 24, 22);
    b[32] = 33;
    return b;
}

TEST(StateChunk, FactoryStateIs31152Bytes) {
    TestHost host;
    VstIntPtr size = 0;
    const Bytes chunk = host.chunk(&size);
    ASSERT_EQ(size, 31152);
    EXPECT_NE(chunkInt(chunk, 0), 55);
    EXPECT_EQ(chunkInt(chunk, 4), 96);
    EXPECT_EQ(chunkInt(chunk, 8), 0);
    EXPECT_EQ(chunkInt(chunk, 12), 2);
    EXPECT_EQ(chunkInt(chunk, 16), 0);
    EXPECT_EQ(chunkInt(chunk, 20), 16);
    EXPECT_EQ(chunkInt(chunk, 24), 0);
    EXPECT_EQ(chunk[32], 0);
    const char name[32] = "Progressive Stab";
    EXPECT_EQ(std::memcmp(chunk.data() + 48, name, 32), 0);
    EXPECT_EQ(std::memcmp(chunk.data() + 48 + 95 * 324, "Off the Wall", 13), 0);
    EXPECT_EQ(chunkInt(chunk, valueAt(0, 0)), 0x3F50A3D7);  // 0.815f, little-endian
}

TEST(StateChunk, RoundTripRestoresEverything) {
    TestHost a;
    a.dispatch(effSetProgram, 0, 7);
    char name[] = "Renamed";
    a.dispatch(effSetProgramName, 0, 0, name);
    a.dispatch(effCopyProgram, 40);
    const Bytes saved = a.chunk();

    TestHost b;
    EXPECT_EQ(b.setChunk(saved), 31152);
    EXPECT_EQ(b.chunk(), saved);
    EXPECT_EQ(b.dispatch(effGetProgram), 7);
    EXPECT_EQ(b.synth().engine.currentProgram(), 7);
    EXPECT_EQ(b.text(effGetProgramNameIndexed, 40), "Renamed");
    EXPECT_EQ(std::memcmp(b.synth().programs, a.synth().programs, sizeof(ProgramRecord) * 96), 0);
}

TEST(StateChunk, HeaderSettingsComeBack) {
    TestHost host;
    Bytes chunk = host.chunk();
    putChunkInt(chunk, 12, 12);
    putChunkInt(chunk, 16, -5);
    putChunkInt(chunk, 20, 8);
    putChunkInt(chunk, 24, 77);
    chunk[32] = 200;
    host.setChunk(chunk);
    const SynthEngine& engine = host.synth().engine;
    EXPECT_EQ(engine.bendRange(), 12);
    EXPECT_EQ(engine.polyphony(), 8);
    EXPECT_EQ(engine.keptSettingA(), -5);
    EXPECT_EQ(engine.keptSettingB(), 77);
    EXPECT_EQ(engine.optionByte(), 200);
    EXPECT_EQ(host.chunk(), chunk);
}

TEST(StateChunk, VoiceCountAndBendRangeSettingsReachTheHeader) {
    TestHost host;
    host.effect->setParameter(host.effect, param::kPolyphony, 0.08f);
    host.effect->setParameter(host.effect, param::kBendRange, 0.12f);
    const Bytes chunk = host.chunk();
    EXPECT_EQ(chunkInt(chunk, 20), 8);
    EXPECT_EQ(chunkInt(chunk, 12), 12);
    EXPECT_EQ(host.synth().engine.polyphony(), 8);
}

TEST(StateChunk, GetChunkStoresTheLiveValuesFirst) {
    TestHost host;
    AEffect* e = host.effect;
    host.dispatch(effSetProgram, 0, 2);
    e->setParameter(e, param::kFltFrq, 0.125f);
    const Bytes chunk = host.chunk();
    EXPECT_EQ(chunkInt(chunk, valueAt(2, 20)), 0x3E000000);
    EXPECT_EQ(host.synth().programs[2].values[param::kFltFrq], 0.125f) << "the engine's bank agrees";
    TestHost other;
    other.setChunk(chunk);
    EXPECT_EQ(other.effect->getParameter(other.effect, param::kFltFrq), 0.125f);
}

TEST(StateChunk, OlderLayoutIsConverted) {
    TestHost host;
    Bytes chunk = header(55, 3, 1, 2, 16);
    chunk.resize(48 + 3 * 252, 0);
    for (int p = 0; p < 3; ++p) {
        const std::string name = "Old " + std::to_string(p);
        std::memcpy(chunk.data() + 48 + p * 252, name.c_str(), name.size());
        for (int v = 0; v < 55; ++v) putChunkFloat(chunk, 48 + p * 252 + 32 + 4 * v, 0.01f * (v + p));
    }
    const ProgramRecord untouched = host.synth().programs[3];
    EXPECT_EQ(host.setChunk(chunk), 31152);
    const ProgramRecord* bank = host.synth().programs;
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(std::string(bank[p].name), "Old " + std::to_string(p));
        for (int v = 0; v < 55; ++v) EXPECT_EQ(bank[p].values[v], 0.01f * (v + p)) << p << ":" << v;
        EXPECT_EQ(bank[p].values[param::kPanOsc1], 0.5f);
        EXPECT_EQ(bank[p].values[param::kPanOsc2], 0.5f);
        EXPECT_EQ(bank[p].values[param::kChFbk], 0.8f * bank[p].values[param::kChDly]);
        EXPECT_EQ(bank[p].values[param::kChMod], 1.0f);
    }
    EXPECT_EQ(std::memcmp(&bank[3], &untouched, sizeof untouched), 0);
    EXPECT_EQ(host.dispatch(effGetProgram), 1);
    EXPECT_EQ(host.effect->getParameter(host.effect, param::kChMod), 1.0f);
}

TEST(StateChunk, PartialBankReplacesOnlyItsRecords) {
    TestHost source;
    for (int p = 0; p < 96; ++p) {
        char name[] = "Replaced";
        source.dispatch(effSetProgram, 0, p);
        source.dispatch(effSetProgramName, 0, 0, name);
    }
    Bytes chunk = source.chunk();
    putChunkInt(chunk, 4, 10);
    putChunkInt(chunk, 8, 0);
    TestHost host;
    host.setChunk(chunk);
    for (int p = 0; p < 96; ++p) EXPECT_EQ(host.text(effGetProgramNameIndexed, p) == "Replaced", p < 10) << p;
}

TEST(StateChunk, TheHeaderIsNotTrusted) {
    const struct {
        const char* what;
        int32_t numPrograms;
        size_t bytes;
        int recordsRead;
    } cases[] = {
        {"more programs than the bank", 1000, 31152, 96},
        {"more programs than the data", 96, 48 + 5 * 324 + 100, 5},
        {"negative count", -3, 31152, 0},
        {"huge count", std::numeric_limits<int32_t>::max(), 31152, 96},
    };
    for (const auto& c : cases) {
        TestHost source;
        char name[] = "Loaded";
        for (int p = 0; p < 96; ++p) {
            source.dispatch(effSetProgram, 0, p);
            source.dispatch(effSetProgramName, 0, 0, name);
        }
        Bytes chunk = source.chunk();
        putChunkInt(chunk, 4, c.numPrograms);
        chunk.resize(c.bytes, 0);
        TestHost host;
        EXPECT_EQ(host.setChunk(chunk), 31152) << c.what;
        int loaded = 0;
        for (int p = 0; p < 96; ++p) loaded += host.text(effGetProgramNameIndexed, p) == "Loaded";
        EXPECT_EQ(loaded, c.recordsRead) << c.what;
    }
}

// A refused chunk answers 0, not the size of a state taken.
TEST(StateChunk, ShortChunksAreRefusedAndChangeNothing) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{4}, size_t{47}}) {
        TestHost host;
        host.dispatch(effSetProgram, 0, 3);
        const Bytes before = host.chunk();
        Bytes chunk = header(1, 96, 5, 12, 4);
        chunk.resize(size);
        EXPECT_EQ(host.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(size), size ? chunk.data() : nullptr),
                  0);
        EXPECT_EQ(host.chunk(), before) << size;
    }
    TestHost host;
    EXPECT_EQ(host.dispatch(effSetChunk, 0, 100, nullptr), 0);
    Bytes chunk = header(1, 96, 5, 12, 4);
    EXPECT_EQ(host.dispatch(effSetChunk, 1, -20, chunk.data()), 0);
    EXPECT_EQ(host.dispatch(effGetProgram), 0);
    // Exactly a header: its settings, no records.
    EXPECT_EQ(host.setChunk(chunk), 31152);
    EXPECT_EQ(host.dispatch(effGetProgram), 5);
    EXPECT_EQ(host.synth().engine.bendRange(), 12);
    EXPECT_EQ(host.text(effGetProgramNameIndexed, 0), "Progressive Stab");
}

TEST(StateChunk, HostileFieldsAreMadeSafe) {
    TestHost host;
    Bytes chunk = host.chunk();
    std::memset(chunk.data() + 48 + 4 * 324, 'z', 32);  // no terminator
    putChunkFloat(chunk, valueAt(4, 3), std::numeric_limits<float>::quiet_NaN());
    putChunkFloat(chunk, valueAt(4, 4), -std::numeric_limits<float>::infinity());
    putChunkFloat(chunk, valueAt(4, 29), 2.0f);
    putChunkFloat(chunk, valueAt(4, 30), -0.75f);
    putChunkFloat(chunk, valueAt(4, 47), 4.0f);
    putChunkFloat(chunk, valueAt(4, 60), -3.0f);
    putChunkInt(chunk, 8, 4);
    host.setChunk(chunk);
    const ProgramRecord& record = host.synth().programs[4];
    EXPECT_EQ(std::string(record.name), std::string(31, 'z'));
    EXPECT_EQ(record.values[3], 0.0f);
    EXPECT_EQ(record.values[4], 0.0f);
    EXPECT_EQ(record.values[29], 2.0f) << "EG3-Slp reaches 2, as factory programs store it";
    EXPECT_EQ(record.values[30], 0.0f) << "held to its range";
    EXPECT_EQ(record.values[47], 1.0f) << "held to its range";
    EXPECT_EQ(record.values[60], -3.0f) << "values carried along stay as stored";
    EXPECT_EQ(host.effect->getParameter(host.effect, 29), 2.0f);
    EXPECT_EQ(host.effect->getParameter(host.effect, 47), 1.0f);

    const struct {
        int32_t current, range, poly;
        int32_t program, expectRange, expectPoly;
    } cases[] = {{96, 5000, 99, 4, 12, 20},
                 {-1, -7, -3, 4, 1, 1},
                 {95, 12, 20, 95, 12, 20},
                 {95, 0, 0, 95, 1, 1},
                 {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 1, 95, 12, 1}};
    for (const auto& c : cases) {
        putChunkInt(chunk, 8, c.current);
        putChunkInt(chunk, 12, c.range);
        putChunkInt(chunk, 20, c.poly);
        host.setChunk(chunk);
        EXPECT_EQ(host.dispatch(effGetProgram), c.program);
        EXPECT_EQ(host.synth().engine.bendRange(), c.expectRange);
        EXPECT_EQ(host.synth().engine.polyphony(), c.expectPoly);
        // The widest bend at the largest range stays within 32 bits.
        host.sendMidi({{0xE0, 127, 127}});
        EXPECT_TRUE(std::isfinite(host.synth().engine.pitchBend()));
    }
}

}  // namespace
