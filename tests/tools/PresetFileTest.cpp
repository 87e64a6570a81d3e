// Preset files: our own .fxb and .fxp round trip in both forms, files written
// by hand from the format's description load, and every malformed file is
// refused with its reason; Tarvik's raw chunk is told from junk by its
// header, and a program goes into its chunk's record alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PresetFile.h"

using namespace presetfile;

namespace {

using Bytes = std::vector<uint8_t>;

void bigEndian(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
void littleEndian(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}
void text(Bytes& out, const char* s, size_t width) {
    const std::string t(s);
    for (size_t i = 0; i < width; ++i) out.push_back(i < t.size() ? uint8_t(t[i]) : 0);
}

// A Tarvik chunk header (layout, records) followed by records of the layout's size.
Bytes tarvikChunk(int32_t layout, int32_t records, size_t recordBytes) {
    Bytes chunk;
    littleEndian(chunk, uint32_t(layout));
    littleEndian(chunk, uint32_t(records));
    littleEndian(chunk, 0);   // current program
    littleEndian(chunk, 2);   // bend range
    littleEndian(chunk, 0);   // kept setting
    littleEndian(chunk, 16);  // voices
    chunk.resize(48 + size_t(records) * recordBytes, 0);
    return chunk;
}

// A program file as the format describes it, field by field.
Bytes handWrittenProgram(uint32_t id, const Bytes& chunk, uint32_t chunkSize) {
    Bytes file;
    text(file, "CcnK", 4);
    bigEndian(file, uint32_t(52 + chunk.size()));
    text(file, "FPCh", 4);
    bigEndian(file, 1);   // format version
    bigEndian(file, id);  // plug-in id
    bigEndian(file, 1);   // plug-in version
    bigEndian(file, 59);  // parameters
    text(file, "Hand Made", 28);
    bigEndian(file, chunkSize);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

void bigEndianFloat(Bytes& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bigEndian(out, bits);
}

// A program of parameter values ('FxCk') as the format describes it.
Bytes handWrittenValues(uint32_t id, const char* name, const std::vector<float>& values) {
    Bytes file;
    text(file, "CcnK", 4);
    bigEndian(file, uint32_t(48 + 4 * values.size()));
    text(file, "FxCk", 4);
    bigEndian(file, 1);
    bigEndian(file, id);
    bigEndian(file, 1);
    bigEndian(file, uint32_t(values.size()));
    text(file, name, 28);
    for (float v : values) bigEndianFloat(file, v);
    return file;
}

// A bank of such programs ('FxBk', format version 1: no current program).
Bytes handWrittenValuesBank(const std::vector<Bytes>& programs) {
    Bytes file;
    size_t size = 148;
    for (const Bytes& p : programs) size += p.size();
    text(file, "CcnK", 4);
    bigEndian(file, uint32_t(size));
    text(file, "FxBk", 4);
    bigEndian(file, 1);
    text(file, "QDWM", 4);
    bigEndian(file, 1);
    bigEndian(file, uint32_t(programs.size()));
    file.resize(file.size() + 128, 0);
    for (const Bytes& p : programs) file.insert(file.end(), p.begin(), p.end());
    return file;
}

std::vector<float> ramp(size_t count, float step) {
    std::vector<float> values;
    for (size_t i = 0; i < count; ++i) values.push_back(step * float(i));
    return values;
}

}  // namespace

TEST(PresetFile, OwnFilesRoundTripByteForByte) {
    for (PresetKind kind : {PresetKind::Program, PresetKind::Bank}) {
        Preset preset;
        preset.kind = kind;
        preset.count = kind == PresetKind::Bank ? 96 : 59;
        preset.currentProgram = 7;
        preset.programName = "A name longer than twenty-seven characters";
        preset.chunk = tarvikChunk(1, 96, 324);
        preset.chunk[100] = 0xAB;
        const Bytes file = writePresetFile(preset);
        EXPECT_EQ(file.size(), (kind == PresetKind::Bank ? 160u : 60u) + preset.chunk.size());

        Preset read;
        std::string error;
        ASSERT_TRUE(readPresetFile(file.data(), file.size(), kTarvikId, read, error)) << error;
        EXPECT_EQ(read.kind, kind);
        EXPECT_EQ(read.chunk, preset.chunk);
        EXPECT_EQ(read.count, preset.count);
        if (kind == PresetKind::Bank) {
            EXPECT_EQ(read.formatVersion, 2);
            EXPECT_EQ(read.currentProgram, 7);
        } else {
            EXPECT_EQ(read.programName, "A name longer than twenty-s");
        }
        read.programName = preset.programName;
        EXPECT_EQ(writePresetFile(read), file);
    }
    for (PresetKind kind : {PresetKind::Program, PresetKind::Bank}) {
        Preset preset;
        preset.kind = kind;
        preset.form = PresetForm::Values;
        preset.currentProgram = 2;
        for (int p = 0; p < (kind == PresetKind::Bank ? 3 : 1); ++p)
            preset.programs.push_back({"Program " + std::to_string(p), ramp(59, 0.01f * float(p + 1))});
        const Bytes file = writePresetFile(preset);
        EXPECT_EQ(file.size(), (kind == PresetKind::Bank ? 156u + 3 * 292u : 292u));
        Preset read;
        std::string error;
        ASSERT_TRUE(readPresetFile(file.data(), file.size(), kTarvikId, read, error)) << error;
        EXPECT_EQ(read.form, PresetForm::Values);
        EXPECT_EQ(read.kind, kind);
        ASSERT_EQ(read.programs.size(), preset.programs.size());
        for (size_t p = 0; p < read.programs.size(); ++p) {
            EXPECT_EQ(read.programs[p].name, preset.programs[p].name);
            EXPECT_EQ(read.programs[p].values, preset.programs[p].values);
        }
        EXPECT_EQ(writePresetFile(read), file);
    }
}

TEST(PresetFile, HandWrittenFilesLoad) {
    const Bytes chunk = tarvikChunk(1, 1, 324);
    const Bytes program = handWrittenProgram(0x5144574D, chunk, uint32_t(chunk.size()));
    Preset read;
    std::string error;
    ASSERT_TRUE(readPresetFile(program.data(), program.size(), kTarvikId, read, error)) << error;
    EXPECT_EQ(read.kind, PresetKind::Program);
    EXPECT_EQ(read.programName, "Hand Made");
    EXPECT_EQ(read.chunk, chunk);

    // A bank in format version 1: no current program, 128 reserved bytes.
    Bytes bank;
    text(bank, "CcnK", 4);
    bigEndian(bank, uint32_t(152 + chunk.size()));
    text(bank, "FBCh", 4);
    bigEndian(bank, 1);
    text(bank, "QDWM", 4);
    bigEndian(bank, 1);
    bigEndian(bank, 96);
    bank.resize(bank.size() + 128, 0);
    bigEndian(bank, uint32_t(chunk.size()));
    bank.insert(bank.end(), chunk.begin(), chunk.end());
    ASSERT_TRUE(readPresetFile(bank.data(), bank.size(), kTarvikId, read, error)) << error;
    EXPECT_EQ(read.kind, PresetKind::Bank);
    EXPECT_EQ(read.currentProgram, -1);
    EXPECT_EQ(read.chunk, chunk);

    // Parameter values, as every host writes them.
    const Bytes values = handWrittenValues(0x5144574D, "By Value", ramp(59, 0.015f));
    ASSERT_TRUE(readPresetFile(values.data(), values.size(), kTarvikId, read, error)) << error;
    EXPECT_EQ(read.form, PresetForm::Values);
    EXPECT_EQ(read.kind, PresetKind::Program);
    ASSERT_EQ(read.programs.size(), 1u);
    EXPECT_EQ(read.programs[0].name, "By Value");
    EXPECT_EQ(read.programs[0].values, ramp(59, 0.015f));
    // A name that fills its field, terminator and all, keeps the 27 characters that are written back.
    const Bytes full = handWrittenValues(0x5144574D, "Twenty-eight characters, no end", ramp(59, 0.0f));
    ASSERT_TRUE(readPresetFile(full.data(), full.size(), kTarvikId, read, error)) << error;
    EXPECT_EQ(read.programs[0].name, "Twenty-eight characters, no");
    const Bytes valuesBank =
        handWrittenValuesBank({values, handWrittenValues(0x5144574D, "Two", ramp(59, 0.01f))});
    ASSERT_TRUE(readPresetFile(valuesBank.data(), valuesBank.size(), kTarvikId, read, error)) << error;
    EXPECT_EQ(read.kind, PresetKind::Bank);
    EXPECT_EQ(read.currentProgram, -1);
    ASSERT_EQ(read.programs.size(), 2u);
    EXPECT_EQ(read.programs[1].name, "Two");
    EXPECT_EQ(read.programs[1].values, ramp(59, 0.01f));
}

TEST(PresetFile, MalformedFilesAreRefusedWithTheirReason) {
    const Bytes chunk = tarvikChunk(1, 2, 324);
    const Bytes good = handWrittenProgram(0x5144574D, chunk, uint32_t(chunk.size()));
    const Bytes wholeBank = tarvikChunk(1, 96, 324);
    const Bytes bank = handWrittenProgram(0x5144574D, wholeBank, uint32_t(wholeBank.size()));
    const Bytes values = handWrittenValues(0x5144574D, "V", ramp(59, 0.01f));
    const Bytes valuesBank = handWrittenValuesBank({values, values});
    auto with = [](Bytes b, size_t at, const char* four) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(four[i]);
        return b;
    };
    auto plus = [](Bytes b, size_t extra) {
        b.resize(b.size() + extra, 0);
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        const char* says;
    };
    const Case cases[] = {
        {"wrong magic", with(good, 0, "CcnX"), "no 'CcnK'"},
        {"unknown kind", with(good, 8, "FQCh"), "unknown kind 'FQCh'"},
        {"format version", with(good, 12, "\0\0\0\3"), "format version 3"},
        {"wrong id", handWrittenProgram(0x616D7379, chunk, uint32_t(chunk.size())),
         "another plug-in (id 'amsy'; this one is 'QDWM')"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 40), "cut short"},
        {"cut in the chunk", Bytes(good.begin(), good.end() - 1), "cut short"},
        {"chunk size above the file", handWrittenProgram(0x5144574D, chunk, uint32_t(chunk.size() + 4)),
         "cut short"},
        {"chunk size below the file", handWrittenProgram(0x5144574D, chunk, 100), "does not match the file"},
        {"negative chunk size", handWrittenProgram(0x5144574D, chunk, 0xFFFFFFF0u), "negative chunk size"},
        {"a whole bank's chunk cut short", Bytes(bank.begin(), bank.end() - 1), "a whole bank's"},
        {"values cut short", Bytes(values.begin(), values.end() - 1), "cut short"},
        {"values with bytes after them", plus(values, 1), "1 byte after its program"},
        {"values of another plug-in", handWrittenValues(0x616D7379, "X", ramp(59, 0.0f)), "another plug-in"},
        {"values of another version", with(values, 12, "\0\0\0\2"), "program of format version 2"},
        {"a negative number of values", with(values, 24, "\xFF\xFF\xFF\xFF"), "gives -1 parameters"},
        {"bank programs of different sizes",
         handWrittenValuesBank({values, handWrittenValues(0x5144574D, "", ramp(58, 0.0f))}),
         "programs of 59 and of 58 parameters (program 1 of 2)"},
        {"a bank program of another plug-in",
         handWrittenValuesBank({values, handWrittenValues(0x616D7379, "", ramp(59, 0.0f))}),
         "another plug-in"},
        {"a bank cut in a program", Bytes(valuesBank.begin(), valuesBank.end() - 4), "cut short"},
        {"a bank with bytes after its programs", plus(valuesBank, 3), "3 bytes after its 2 programs"},
        {"a bank program that is no program", with(valuesBank, 156 + 8, "FxBk"), "not of parameter values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preset read;
        std::string error;
        EXPECT_FALSE(readPresetFile(c.file.data(), c.file.size(), kTarvikId, read, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(PresetFile, TarvikChunksAreToldFromJunk) {
    Bytes junk(1000);
    uint32_t seed = 12345;
    for (uint8_t& b : junk) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    Bytes tooMany = tarvikChunk(1, 96, 324);
    tooMany[4] = 97;
    struct Case {
        const char* what;
        Bytes chunk;
        const char* says;  // nullptr: accepted
    };
    const Case cases[] = {
        {"the plug-in's own", tarvikChunk(1, 96, 324), nullptr},
        {"ten records", tarvikChunk(1, 10, 324), nullptr},
        {"header only", tarvikChunk(1, 0, 324), nullptr},
        {"older layout", tarvikChunk(55, 3, 252), nullptr},
        {"older layout, records of the current size", tarvikChunk(55, 3, 324),
         "3 programs of the older layout"},
        {"current layout, records of the older size", tarvikChunk(1, 3, 252), "3 programs of the current"},
        {"more than 96 records", tooMany, "97 programs"},
        {"shorter than the header", Bytes(47), "too short"},
        {"junk", junk, "is not a Tarvik state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(checkTarvikChunk(c.chunk.data(), c.chunk.size(), error), c.says == nullptr) << error;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

// A program file's values go into one record of the plug-in's chunk, held to range; nothing else moves.
TEST(PresetFile, AProgramFillsItsRecordAlone) {
    const Bytes original = tarvikChunk(1, 96, 324);
    std::vector<float> values = ramp(59, 0.02f);  // up to 1.16
    values[3] = -0.5f;
    values[4] = std::nanf("");
    Bytes chunk = original;
    ASSERT_TRUE(setTarvikProgram(chunk, 5, {"A name of more than twenty-four characters", values}));
    ASSERT_TRUE(setTarvikCurrentProgram(chunk, 5));
    const size_t record = 48 + 5 * 324;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&chunk[record])), "A name of more than twen");
    auto value = [&](size_t i) {
        float v;
        std::memcpy(&v, &chunk[record + 32 + 4 * i], sizeof v);
        return v;
    };
    for (size_t i = 0; i < 59; ++i) {
        const float held = i == 3 || i == 4 ? 0.0f : std::min(values[i], 1.0f);
        EXPECT_EQ(value(i), held) << i;
    }
    EXPECT_EQ(chunk[8], 5);
    for (size_t i = 0; i < chunk.size(); ++i)
        if (i != 8 && (i < record || i >= record + 32 + 4 * 59)) {
            ASSERT_EQ(chunk[i], original[i]) << i;
        }

    const struct {
        const char* what;
        Bytes chunk;
        int index;
        size_t values;
    } refused[] = {
        {"older layout", tarvikChunk(55, 96, 252), 0, 59},
        {"fewer records", tarvikChunk(1, 95, 324), 0, 59},
        {"index past the bank", original, 96, 59},
        {"negative index", original, -1, 59},
        {"fewer values", original, 0, 58},
    };
    for (const auto& c : refused) {
        Bytes edited = c.chunk;
        EXPECT_FALSE(setTarvikProgram(edited, c.index, {"x", std::vector<float>(c.values, 0.5f)})) << c.what;
        EXPECT_EQ(edited, c.chunk) << c.what;
    }
}

TEST(PresetFile, ExtensionsNameTheForm) {
    PresetKind kind{};
    EXPECT_TRUE(presetKindFromExtension("a/Pad.FXP", kind));
    EXPECT_EQ(kind, PresetKind::Program);
    EXPECT_TRUE(presetKindFromExtension("Tarvik Factory Bank.fxb", kind));
    EXPECT_EQ(kind, PresetKind::Bank);
    EXPECT_FALSE(presetKindFromExtension("state.bin", kind));
    EXPECT_FALSE(presetKindFromExtension("dir.fxb/state", kind));
}
