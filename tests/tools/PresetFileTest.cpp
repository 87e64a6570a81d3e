// Preset files: our own .fxb and .fxp round trip, a file written by hand
// from the format's description loads, and every malformed file is refused
// with its reason; Tarvik's raw chunk is told from junk by its header.
#include <gtest/gtest.h>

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
}

TEST(PresetFile, MalformedFilesAreRefusedWithTheirReason) {
    const Bytes chunk = tarvikChunk(1, 2, 324);
    const Bytes good = handWrittenProgram(0x5144574D, chunk, uint32_t(chunk.size()));
    auto with = [&](size_t at, const char* four) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(four[i]);
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        const char* says;
    };
    const Case cases[] = {
        {"wrong magic", with(0, "CcnX"), "no 'CcnK'"},
        {"parameter values", with(8, "FxCk"), "only chunk presets"},
        {"unknown kind", with(8, "FQCh"), "unknown kind 'FQCh'"},
        {"format version", with(12, "\0\0\0\3"), "format version 3"},
        {"wrong id", handWrittenProgram(0x616D7379, chunk, uint32_t(chunk.size())),
         "another plug-in (id 'amsy'; this one is 'QDWM')"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 40), "cut short"},
        {"cut in the chunk", Bytes(good.begin(), good.end() - 1), "cut short"},
        {"chunk size above the file", handWrittenProgram(0x5144574D, chunk, uint32_t(chunk.size() + 4)),
         "cut short"},
        {"chunk size below the file", handWrittenProgram(0x5144574D, chunk, 100), "does not match the file"},
        {"negative chunk size", handWrittenProgram(0x5144574D, chunk, 0xFFFFFFF0u), "negative chunk size"},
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

TEST(PresetFile, ExtensionsNameTheForm) {
    PresetKind kind{};
    EXPECT_TRUE(presetKindFromExtension("a/Pad.FXP", kind));
    EXPECT_EQ(kind, PresetKind::Program);
    EXPECT_TRUE(presetKindFromExtension("Tarvik Factory Bank.fxb", kind));
    EXPECT_EQ(kind, PresetKind::Bank);
    EXPECT_FALSE(presetKindFromExtension("state.bin", kind));
    EXPECT_FALSE(presetKindFromExtension("dir.fxb/state", kind));
}
