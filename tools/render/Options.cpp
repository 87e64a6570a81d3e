#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;
constexpr int kMaxBlock = 32768;     // the largest block a plug-in is asked to render at once
constexpr double kMaxTail = 3600.0;  // seconds
constexpr double kMaxGain = 60.0;    // decibels either way
constexpr int kMaxPolyphony = 20;    // voices, as the panel's option menu offers them
constexpr int kMaxBendRange = 12;    // semitones, likewise

// Plain decimal notation only: an optional sign, digits, an optional fraction. No hexadecimal, no
// exponent, no "inf" or "nan", no blanks, which strtod alone would take.
bool isDecimal(const std::string& text) {
    size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

double parseNumber(const std::string& option, const std::string& text, double low, double high) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (!isDecimal(text) || *end != '\0' || errno != 0 || !std::isfinite(value) || value < low ||
        value > high) {
        char range[64];
        std::snprintf(range, sizeof(range), "a decimal number from %g to %g", low, high);
        throw UsageError("bad value for " + option + ": '" + text + "' (expected " + range + ")");
    }
    return value;
}

int parseInteger(const std::string& option, const std::string& text, int low, int high) {
    const double value = parseNumber(option, text, low, high);
    if (value != std::floor(value))
        throw UsageError("bad value for " + option + ": '" + text + "' (expected a whole number)");
    return static_cast<int>(value);
}

bool isFlac(AudioFormat format) { return format == AudioFormat::Flac16 || format == AudioFormat::Flac24; }

// The output beside the input: song.mid gives song.wav (or .flac for FLAC formats).
std::string defaultOutput(const std::string& midiPath, AudioFormat format) {
    const size_t slash = midiPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? midiPath : midiPath.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return stem + (isFlac(format) ? ".flac" : ".wav");
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h" || arg == "--version") {  // whatever else is wrong
            (arg == "--version" ? options.version : options.help) = true;
            return options;
        }
    }
    std::vector<std::string> positional;
    bool formatGiven = false;
    bool optionsEnded = false;  // after "--" every argument is a file, even "-x"
    for (size_t i = 0; i < args.size(); ++i) {
        if (optionsEnded) {
            positional.push_back(args[i]);
            continue;
        }
        if (args[i] == "--") {
            optionsEnded = true;
            continue;
        }
        std::string option = args[i];
        std::string value;
        bool hasValue = false;
        if (option.rfind("--", 0) == 0 && option.find('=') != std::string::npos) {
            value = option.substr(option.find('=') + 1);
            option = option.substr(0, option.find('='));
            hasValue = true;
        }
        auto takeValue = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= args.size()) throw UsageError("option " + option + " needs a value");
            return args[++i];
        };
        auto noValue = [&]() {
            if (hasValue) throw UsageError("option " + option + " takes no value");
        };

        if (option == "--list")
            noValue(), options.list = true;
        else if (option == "--force")
            noValue(), options.force = true;
        else if (option == "--ignore-program-changes")
            noValue(), options.ignoreProgramChanges = true;
        else if (option == "--quiet")
            noValue(), options.quiet = true;
        else if (option == "--verbose")
            noValue(), options.verbose = true;
        else if (option == "--plugin")
            options.pluginPath = takeValue();
        else if (option == "--output" || option == "-o")
            options.outputPath = takeValue();
        else if (option == "--rate")
            options.sampleRate = parseInteger(option, takeValue(), kMinRate, kMaxRate);
        else if (option == "--block")
            options.blockSize = parseInteger(option, takeValue(), 1, kMaxBlock);
        else if (option == "--tail")
            options.maxTailSeconds = parseNumber(option, takeValue(), 0.0, kMaxTail);
        else if (option == "--gain")
            options.gainDecibels = parseNumber(option, takeValue(), -kMaxGain, kMaxGain);
        else if (option == "--polyphony")
            options.polyphony = parseInteger(option, takeValue(), 1, kMaxPolyphony);
        else if (option == "--bend-range")
            options.bendRange = parseInteger(option, takeValue(), 1, kMaxBendRange);
        else if (option == "--program")
            options.program = takeValue();
        else if (option == "--state")
            options.statePaths.push_back(takeValue());
        else if (option == "--save-state")
            options.saveStatePath = takeValue();
        else if (option == "--tuning")
            options.tuning = takeValue();
        else if (option == "--format") {
            const std::string name = takeValue();
            if (!parseAudioFormat(name, options.format))
                throw UsageError("unknown format '" + name + "' (" + audioFormatNames() + ")");
            formatGiven = true;
        } else if (option == "--set") {
            const std::string assignment = takeValue();
            const size_t equals = assignment.find_last_of('=');
            if (equals == std::string::npos || equals == 0)
                throw UsageError("--set needs NAME=VALUE, got '" + assignment + "'");
            const float normalised = static_cast<float>(parseNumber("--set " + assignment.substr(0, equals),
                                                                    assignment.substr(equals + 1), 0.0, 1.0));
            options.settings.emplace_back(assignment.substr(0, equals), normalised);
        } else if (option.size() > 1 && option[0] == '-') {
            throw UsageError("unknown option " + option);
        } else {
            positional.push_back(args[i]);
        }
    }

    const size_t maxPositional = options.list ? 0 : 2;
    if (positional.size() > maxPositional)
        throw UsageError("unexpected argument '" + positional[maxPositional] + "'");
    if (options.list) return options;
    if (positional.empty()) throw UsageError("no MIDI file given (see --help)");
    options.midiPath = positional[0];
    if (positional.size() > 1) {
        if (!options.outputPath.empty()) throw UsageError("output given twice");
        options.outputPath = positional[1];
    }
    AudioFormat named = options.format;
    const bool extensionKnown = !options.outputPath.empty() && formatFromExtension(options.outputPath, named);
    options.outputNamed = !options.outputPath.empty();
    if (!options.outputNamed) {
        options.outputPath = defaultOutput(options.midiPath, options.format);
    } else if (!formatGiven) {
        if (!extensionKnown)
            throw UsageError("cannot tell the audio format from '" + options.outputPath + "'; use --format");
        options.format = named;
    } else if (extensionKnown && isFlac(named) != isFlac(options.format)) {
        throw UsageError("--format " + std::string(isFlac(options.format) ? "flac" : "wav") +
                         " does not match the name '" + options.outputPath + "'");
    }
    if (options.outputPath == options.midiPath) throw UsageError("the output would overwrite the MIDI file");
    return options;
}

const char* usageText() {
    return R"(Usage: tarvik-render [options] [--] SONG.mid [OUTPUT]
       tarvik-render [--plugin PATH] --list

Renders a standard MIDI file (format 0 or 1, also wrapped in RIFF as .rmi)
through a VST 2.4, VST 3 or CLAP instrument into a WAV or FLAC file. OUTPUT
defaults to SONG.wav in the current directory, which is not written over an
existing file without --force (a named OUTPUT is). Numbers are decimal; "--"
ends the options.

Options:
  --plugin PATH       the plug-in (.so, a VST 3 bundle's .vst3 or a CLAP
                      plug-in's .clap); default: Tarvik.so of this build, next
                      to this program, or in ~/.vst
  --rate HZ           sample rate, 8000 to 384000 (default 44100)
  --block FRAMES      frames per process call, 1 to 32768 (default 512)
  --tail SECONDS      longest tail after the song, rendered until exact silence
                      (default 30; 0 ends the file with the song)
  --gain DB           gain applied to the written audio (default 0; -60 to 60)
  --program N|NAME    program to start from, by index or name in any letter case
                      (the first of equal names); the song's own program changes
                      still apply from where they stand in it
  --ignore-program-changes
                      leave out the song's program changes, so that --program,
                      --set and --state hold for the whole song
  --set NAME=VALUE    set a parameter, by name or index, to a normalised value 0..1
                      (repeatable; applied after --state and --program)
  --polyphony N       Tarvik's number of voices, 1 to 20 (default: the state's, 16)
  --bend-range N      Tarvik's pitch-bend range in semitones, 1 to 12 (default: the
                      state's, 2)
  --state FILE        load the plug-in's state before rendering: a bank (.fxb), a
                      program (.fxp, into the current program alone) or a raw chunk,
                      told apart by their contents (repeatable, loaded in turn)
  --save-state FILE   save the plug-in's state after rendering: FILE.fxb as a bank,
                      FILE.fxp as a program, any other name as the raw chunk
  --tuning FILE.scl[,FILE.kbm]
                      Tarvik's tuning from a Scala scale and keyboard map (after
                      --state; 12-TET restores equal temperament at A 440)
  --format FORMAT     wav (24-bit), wav16, wav24, wav32 (float), flac (24-bit),
                      flac16, flac24; default from OUTPUT's extension, which must
                      agree with it when it is .wav or .flac
  -o, --output FILE   the output file, as a second argument would give it
  --force             let the OUTPUT derived from SONG replace an existing file
  --list              print the plug-in's parameters and programs (after --state,
                      --program and --set), then exit
  --quiet             no summary line
  --verbose           report the host callbacks the plug-in makes
  --version           print the version and exit
  -h, --help          this text
)";
}
