// tarvik-render: renders a MIDI file through a VST 2.4 instrument into an audio file.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AudioWriter.h"
#include "FileBytes.h"
#include "Instrument.h"
#include "MidiFile.h"
#include "NamedSettings.h"
#include "Options.h"
#include "PluginLibrary.h"
#include "Progress.h"
#include "Renderer.h"
#include "StateFiles.h"
#include "TarvikVersion.h"
#include "VstHost.h"
#ifdef TARVIK_RENDER_CLAP
#include "ClapSession.h"
#endif

#ifndef TARVIK_DEFAULT_PLUGIN
#define TARVIK_DEFAULT_PLUGIN ""
#endif

namespace {

constexpr double kMaxSongSeconds = 6 * 3600.0;  // beyond this a file is broken, not a song
constexpr int kMaxOutputs = 64;

std::string findPlugin(const std::string& given) {
    // dlopen searches the library path for names without a slash; a user means a file.
    if (!given.empty()) return given.find('/') == std::string::npos ? "./" + given : given;
    std::vector<std::string> candidates;
    if (std::strlen(TARVIK_DEFAULT_PLUGIN) > 0) candidates.emplace_back(TARVIK_DEFAULT_PLUGIN);
    const std::string here = hostkit::executableDirectory();
    if (!here.empty()) {
        candidates.push_back(here + "/Tarvik.so");
        candidates.push_back(here + "/../lib/vst/Tarvik.so");
    }
    if (const char* home = std::getenv("HOME")) candidates.push_back(std::string(home) + "/.vst/Tarvik.so");
    for (const std::string& path : candidates)
        if (hostkit::isFile(path)) return path;
    throw HostError("no Tarvik.so found (built, next to tarvik-render or in ~/.vst); use --plugin");
}

std::string idText(VstInt32 id) {
    const auto u = static_cast<uint32_t>(id);
    const char chars[] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u), '\0'};
    for (int i = 0; i < 4; ++i)
        if (!std::isprint(static_cast<unsigned char>(chars[i]))) return std::to_string(id);
    return std::string("'") + chars + "'";
}

// What the plug-in's panel shows for parameter i: Tarvik's own read-out with
// its unit (its host-facing display is the raw value), else the plug-in's
// display and label.
std::string valueText(PluginHost& host, int i) {
    if (!statefiles::isTarvik(host.plugin())) return host.paramDisplay(i) + " " + host.paramLabel(i);
    char text[32];
    Instrument::parameterText(i, host.getParameter(i), text, sizeof text);
    return text;
}

void printList(PluginHost& host) {
    std::printf("%s (vendor \"%s\", product \"%s\", id %s, version %d)\n", host.effectName().c_str(),
                host.vendorString().c_str(), host.productString().c_str(), idText(host.uniqueId()).c_str(),
                host.version());
    std::printf("%d inputs, %d outputs\n", host.numInputs(), host.numOutputs());
    if (statefiles::isTarvik(host.plugin()))
        std::printf("%s\n", statefiles::voiceSettingsText(host.plugin()).c_str());
    std::printf("%d parameters:\n", host.numParams());
    for (int i = 0; i < host.numParams(); ++i) {
        std::printf("%4d  %-20s %-24s %.6f\n", i, host.paramName(i).c_str(), valueText(host, i).c_str(),
                    static_cast<double>(host.getParameter(i)));
    }
    std::printf("%d programs (current %d):\n", host.numPrograms(), host.currentProgram());
    for (int i = 0; i < host.numPrograms(); ++i) std::printf("%4d  %s\n", i, host.programName(i).c_str());
}

void applySettings(PluginHost& host, const Options& options) {
    if (!options.statePaths.empty() || !options.saveStatePath.empty()) {
        if (!host.hasChunks()) throw std::runtime_error("the plug-in does not keep its state in chunks");
    }
    for (const std::string& path : options.statePaths)
        statefiles::loadState(host.plugin(), path, readFileBytes(path, statefiles::kMaxStateFileBytes));
    if ((options.polyphony > 0 || options.bendRange > 0) && !statefiles::isTarvik(host.plugin()))
        throw std::runtime_error("--polyphony and --bend-range are settings of Tarvik only");
    statefiles::setVoiceSettings(host.plugin(), options.polyphony, options.bendRange);
    if (!options.tuning.empty()) statefiles::applyTuningOption(host.plugin(), options.tuning);
    applyNamedSettings(host, options, [&](int index, float value) { host.setParameter(index, value); });
}

void saveState(PluginHost& host, const Options& options) {
    if (!options.saveStatePath.empty())
        writeFileBytes(options.saveStatePath,
                       statefiles::stateFileBytes(host.plugin(), options.saveStatePath));
}

void warn(const std::string& message) {
    std::fprintf(stderr, "tarvik-render: warning: %s\n", message.c_str());
}

// An effect renders the song's length of silence, as no instrument would.
void warnIfNotInstrument(PluginHost& host, const std::string& path) {
    const VstIntPtr category = host.dispatch(effGetPlugCategory);
    if (category != kPlugCategSynth && category != kPlugCategGenerator)
        warn(path + " is not an instrument (it may render silence)");
}

// Anything at the path, a dangling link too.
bool pathExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

double decibels(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY; }

int renderTo(RenderTarget& host, const MidiSong& song, const Options& options);

int render(const Options& options) {
    if (!options.outputNamed && !options.force && pathExists(options.outputPath))
        throw std::runtime_error(options.outputPath +
                                 " exists; name the output to replace it, or add --force");
    MidiSong song = readMidiFile(options.midiPath);
    for (const std::string& warning : song.warnings) warn(options.midiPath + ": " + warning);
    if (options.ignoreProgramChanges)
        song.messages.erase(std::remove_if(song.messages.begin(), song.messages.end(),
                                           [](const MidiMessage& m) { return (m.data[0] & 0xF0) == 0xC0; }),
                            song.messages.end());
    if (song.lengthSeconds > kMaxSongSeconds)
        throw MidiError(options.midiPath + ": the song lasts " + std::to_string(song.lengthSeconds / 3600.0) +
                        " hours, more than the 6 allowed");
    const std::string pluginPath = findPlugin(options.pluginPath);
#ifdef TARVIK_RENDER_CLAP
    if (isClapPath(pluginPath)) {
        ClapHost host(pluginPath, options.sampleRate, options.blockSize);
        applyClapSettings(host, options);
        const int status = renderTo(host, song, options);
        saveClapState(host, options);
        return status;
    }
#endif
    PluginHost host(pluginPath, options.sampleRate, options.blockSize, options.verbose);
    warnIfNotInstrument(host, pluginPath);
    if (host.numOutputs() <= 0 || host.numOutputs() > kMaxOutputs)
        throw HostError("the plug-in has " + std::to_string(host.numOutputs()) + " audio outputs");
    applySettings(host, options);
    const int status = renderTo(host, song, options);
    saveState(host, options);
    return status;
}

// The song through a plug-in made ready, into the output file, with the summary line.
int renderTo(RenderTarget& host, const MidiSong& song, const Options& options) {
    RenderSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    settings.maxTailSeconds = options.maxTailSeconds;
    const auto gain = static_cast<float>(std::pow(10.0, options.gainDecibels / 20.0));
    AudioWriter writer(options.outputPath, options.format, options.sampleRate, host.numOutputs(), gain);
    RenderResult result;
    const auto started = std::chrono::steady_clock::now();
    try {
        ProgressBar progress(options.sampleRate);
        RenderCallbacks callbacks;
        callbacks.write = [&](const float* const* channels, int frames) { writer.write(channels, frames); };
        callbacks.writeSilence = [&](int64_t frames) { writer.writeSilence(frames); };
        callbacks.progress = [&](int64_t done, int64_t total, bool tail) {
            progress.update(done, total, tail);
        };
        result = renderSong(host, song, settings, callbacks);
        progress.finish();
        writer.close();
    } catch (...) {
        std::remove(options.outputPath.c_str());  // no half-written file is left behind
        throw;
    }
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const AudioWriter::Statistics& stats = writer.statistics();
    if (stats.nonFinite > 0)
        std::fprintf(stderr, "tarvik-render: warning: %lld samples were not finite%s\n",
                     static_cast<long long>(stats.nonFinite), writer.isInteger() ? " (written as 0)" : "");
    if (stats.clipped > 0)
        std::fprintf(
            stderr,
            "tarvik-render: warning: %lld samples clipped at full scale (peak %+.1f dBFS; see --gain)\n",
            static_cast<long long>(stats.clipped), decibels(stats.peak));
    if (!options.quiet) {
        const double seconds = static_cast<double>(stats.frames) / options.sampleRate;
        const double samples = static_cast<double>(stats.frames) * host.numOutputs();
        const double rms = samples > 0 ? std::sqrt(stats.sumOfSquares / samples) : 0.0;
        std::fprintf(stderr,
                     "%s: %.2f s (song %.2f s, tail %.2f s%s), %d ch, %d Hz, peak %.1f dBFS, RMS %.1f dBFS; "
                     "rendered in %.2f s (%.0fx real time)\n",
                     options.outputPath.c_str(), seconds,
                     static_cast<double>(result.songFrames) / options.sampleRate,
                     static_cast<double>(result.tailFrames) / options.sampleRate,
                     result.tailSilent || options.maxTailSeconds == 0.0 ? "" : ", cut at the limit",
                     host.numOutputs(), options.sampleRate, decibels(stats.peak), decibels(rms), wallSeconds,
                     wallSeconds > 0 ? seconds / wallSeconds : 0.0);
    }
    return 0;
}

// One line whatever the message holds (paths and loader messages may carry line breaks).
void printError(std::string message) {
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "tarvik-render: %s\n", message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(usageText(), stdout);
            return 0;
        }
        if (options.version) {
            std::printf("tarvik-render (Tarvik) %s\n", TARVIK_VERSION);
            return 0;
        }
#ifdef TARVIK_RENDER_CLAP
        if (options.list && isClapPath(findPlugin(options.pluginPath))) {
            ClapHost host(findPlugin(options.pluginPath), options.sampleRate, options.blockSize);
            applyClapSettings(host, options);
            printClapList(host);
            saveClapState(host, options);
            return 0;
        }
#endif
        if (options.list) {
            PluginHost host(findPlugin(options.pluginPath), options.sampleRate, options.blockSize,
                            options.verbose);
            applySettings(host, options);
            printList(host);
            saveState(host, options);
            return 0;
        }
        return render(options);
    } catch (const UsageError& e) {
        printError(e.what());
        return 2;
    } catch (const std::exception& e) {
        printError(e.what());
        return 1;
    }
}
