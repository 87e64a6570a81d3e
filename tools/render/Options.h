// Command-line options of tarvik-render.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AudioWriter.h"

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string midiPath;
    std::string outputPath;
    bool outputNamed = false;             // given by the user, not derived from the MIDI file's name
    bool force = false;                   // a derived output name may replace an existing file
    std::string pluginPath;               // empty: look for Tarvik.so
    std::vector<std::string> statePaths;  // loaded in turn: a bank, say, then a program into it
    std::string saveStatePath;
    std::string tuning;   // FILE.scl[,FILE.kbm] or 12-TET; empty keeps the state's
    std::string program;  // index or name; empty keeps the plug-in's choice
    std::vector<std::pair<std::string, float>> settings;  // parameter name or index, normalised value
    int sampleRate = 44100;
    int blockSize = 512;
    double maxTailSeconds = 30.0;
    double gainDecibels = 0.0;  // applied to the written audio
    int polyphony = 0;          // voices; 0 keeps the plug-in's (or the state's) choice
    int bendRange = 0;          // semitones; 0 keeps it
    AudioFormat format = AudioFormat::Wav24;
    bool ignoreProgramChanges = false;  // the song's program changes are left out
    bool list = false;
    bool help = false;
    bool version = false;
    bool quiet = false;
    bool verbose = false;
};

// args excludes the program name. Throws UsageError with a one-line message.
Options parseOptions(const std::vector<std::string>& args);
const char* usageText();
