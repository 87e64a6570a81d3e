// tarvik: the Tarvik synthesizer as a JACK application with its panel.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "JackHost.h"
#include "MessageWindow.h"
#include "NameLookup.h"
#include "Options.h"
#include "PanelWindow.h"
#include "Plugin.h"
#include "PresetFile.h"
#include "StateFile.h"
#include "StateFiles.h"
#include "TarvikVersion.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kIdlePeriod = std::chrono::milliseconds(20);  // the editor's idle timer, 50 Hz
constexpr auto kSettleTime =
    std::chrono::milliseconds(1000);  // a program change is saved this long after the last
constexpr auto kLoadSamplePeriod = std::chrono::milliseconds(500);

volatile sig_atomic_t quitSignal = 0;
int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    quitSignal = number;
    const char byte = 1;
    const ssize_t ignored = write(signalPipe[1], &byte, 1);
    (void)ignored;
}

bool installSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// One line whatever the message holds (loader messages may carry line breaks).
void report(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "tarvik: %s\n", message.c_str());
}

// Set from --desktop: nobody may read standard error, so failures also show in a window.
bool desktopStart = false;
std::vector<std::string> commandLine;  // the arguments, for a start again through pw-jack

// Reports a start that cannot go on: one line, and in a window when started from the desktop.
int refuse(const std::string& message, int status = 1, const std::string& windowText = "") {
    report(message);
    if (desktopStart)
        app::showMessageWindow("Tarvik", windowText.empty() ? "Tarvik cannot start: " + message : windowText);
    return status;
}

int fail(const std::string& message) { return refuse(message); }

constexpr const char* kThroughPwJack = "TARVIK_THROUGH_PW_JACK";  // set in the environment of that start

// Starts this tarvik again through PipeWire's JACK layer. Returns only when it cannot: pw-jack is not
// installed, or this start came through it already.
void restartThroughPwJack() {
    if (std::getenv(kThroughPwJack) != nullptr) return;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    std::vector<std::string> args{"pw-jack", self};
    args.insert(args.end(), commandLine.begin(), commandLine.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    setenv(kThroughPwJack, "1", 1);
    execvp(argv[0], argv.data());
    unsetenv(kThroughPwJack);
}

class Application {
public:
    explicit Application(const app::Options& options) : options(options) {}
    int run();

private:
    bool openState();
    bool saveState();
    void restoreState();
    bool loadFile(std::string& error);
    bool saveFile();
    void watchProgram(Clock::time_point now);
    void sampleLoad();
    void printStatistics();

    const app::Options& options;
    std::string statePath;
    app::StateLock stateLock;
    bool stateWritable = true;
    std::string saveError;  // the last reason a save failed, reported once
    app::HostedPlugin plugin;
    app::JackHost jack;
    app::PanelWindow panel;
    int shownProgram = -1;
    std::string shownName;
    bool saveDue = false;
    Clock::time_point saveAt{};
    float peakLoad = 0.0f;
    double loadSum = 0.0;
    int loadSamples = 0;
};

// False when another instance keeps its state in the same file. A folder
// where the state cannot be saved is reported, and the session goes on.
bool Application::openState() {
    std::string error;
    if (!app::prepareStateFolder(statePath, error)) {
        report("the state cannot be saved in " + statePath + " (" + error +
               "); what changes in this session is lost at quit");
        return true;
    }
    switch (stateLock.take(statePath)) {
        case app::StateLock::Taken::busy: return false;
        case app::StateLock::Taken::held: app::removeTemporaries(statePath); break;
        case app::StateLock::Taken::unavailable: break;
    }
    return true;
}

void Application::restoreState() {
    const uint32_t id = static_cast<uint32_t>(plugin.instance.aeffect()->uniqueID);
    app::StateLoad load = app::readStateFile(statePath, id);
    std::string unusable;
    if (load.result == app::StateLoad::Result::loaded && statefiles::isTarvik(plugin.instance) &&
        !presetfile::checkTarvikChunk(load.chunk.data(), load.chunk.size(), unusable)) {
        load.result = app::StateLoad::Result::bad;
        load.reason = "holds a chunk that " + unusable;
    }
    if (load.result == app::StateLoad::Result::loaded) {
        plugin.instance.setChunk(load.chunk.data(), load.chunk.size());
        if (options.verbose) report("state restored from " + statePath);
    } else if (load.result == app::StateLoad::Result::bad) {
        std::string error;
        const std::string aside = app::setAside(statePath, error);
        if (!aside.empty()) {
            report("the state file " + statePath + " " + load.reason + "; kept as " + aside +
                   ", starting with the factory bank");
        } else {
            // Left where it is, it must not be overwritten either.
            stateWritable = false;
            report("the state file " + statePath + " " + load.reason + " and cannot be set aside (" + error +
                   "); starting with the factory bank, and this session's state is not saved");
        }
    }
}

bool Application::saveState() {
    saveDue = false;
    if (!stateWritable) return false;
    const std::vector<unsigned char> chunk = plugin.instance.chunk();
    if (chunk.empty()) return false;
    std::string error;
    const uint32_t id = static_cast<uint32_t>(plugin.instance.aeffect()->uniqueID);
    if (!app::writeStateFile(statePath, id, chunk, error)) {
        if (error != saveError) report("the state is not saved: " + error);
        saveError = error;
        return false;
    }
    saveError.clear();
    return true;
}

bool Application::loadFile(std::string& error) {
    std::vector<unsigned char> bytes;
    if (!app::readFile(options.loadPath, statefiles::kMaxStateFileBytes, bytes, error)) return false;
    try {
        statefiles::loadState(plugin.instance, options.loadPath, std::move(bytes));
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (options.verbose) report("loaded " + options.loadPath);
    return true;
}

bool Application::saveFile() {
    std::string error;
    try {
        if (app::replaceFile(options.savePath, statefiles::stateFileBytes(plugin.instance, options.savePath),
                             error))
            return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    report(options.savePath + " is not saved: " + error);
    return false;
}

void Application::watchProgram(Clock::time_point now) {
    const int program = static_cast<int>(plugin.instance.dispatch(effGetProgram));
    const bool asked = plugin.answers.displayChanged.exchange(false);
    if (program != shownProgram || asked) {
        const std::string name = app::programName(plugin.instance);
        if (program != shownProgram && shownProgram >= 0) {
            saveDue = true;
            saveAt = now + kSettleTime;
        }
        if (program != shownProgram || name != shownName) panel.setTitle(app::windowTitle(name));
        shownProgram = program;
        shownName = name;
    }
    if (saveDue && now >= saveAt) saveState();
}

void Application::sampleLoad() {
    const float load = jack.statistics().dspLoad;
    peakLoad = std::max(peakLoad, load);
    loadSum += load;
    ++loadSamples;
}

void Application::printStatistics() {
    const app::JackStatistics s = jack.statistics();
    std::fprintf(stderr,
                 "tarvik: %u xruns; DSP load %.1f %% (mean %.1f %%, peak %.1f %%); longest process call "
                 "%.0f us of a %.0f us period, started at most %.0f us into it (%llu calls)\n",
                 s.xruns, static_cast<double>(s.dspLoad), loadSamples > 0 ? loadSum / loadSamples : 0.0,
                 static_cast<double>(peakLoad), s.longestCallMicros, s.periodMicros, s.latestStartMicros,
                 static_cast<unsigned long long>(s.callbacks));
}

int Application::run() {
    statePath = options.statePath.empty() ? app::defaultStatePath(options.clientName) : options.statePath;
    if (statePath.empty()) return fail("no place for the state (HOME is not set); use --state FILE");
    std::string error;
    if (!app::checkStatePath(statePath, error)) return refuse(error, 2);
    if (!options.savePath.empty() && !app::canReplace(options.savePath, error)) return fail(error);
    if (!openState())
        return fail("another tarvik keeps its state in " + statePath +
                    "; give this one its own with --name NAME or --state FILE");

    const std::string path = app::findPlugin(options.pluginPath);
    if (path.empty()) return fail("Tarvik.so is not installed beside tarvik; use --plugin PATH");
    if (!plugin.load(path, error)) return fail(error);
    if (options.gui && !panel.connect(error)) return fail(error);
    if (!jack.open(options.clientName, options.verbose, error)) {
        if (!jack.noServer() || !options.desktop) return fail(error);
        restartThroughPwJack();
        return refuse(error, 1, app::noServerText(std::getenv(kThroughPwJack) != nullptr));
    }
    if (options.verbose)
        report("client " + jack.clientName() + " at " + std::to_string(jack.sampleRate()) + " Hz, " +
               std::to_string(jack.bufferSize()) + " frames; plug-in " + path);

    plugin.answers.sampleRate = jack.sampleRate();
    plugin.answers.blockSize = jack.bufferSize();
    jack.attach(plugin.instance);
    restoreState();
    // A file that is refused ends the start before anything plays; the saved state stays as it was.
    if (!options.loadPath.empty() && !loadFile(error)) return fail(error);
    if (!options.tuning.empty()) {
        try {
            statefiles::applyTuningOption(plugin.instance, options.tuning);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
    }
    if (!options.program.empty()) {
        const int program = hostkit::findProgram(plugin.instance, options.program);
        if (program < 0) return fail("there is no program '" + options.program + "' (0..95 or a name)");
        plugin.instance.dispatch(effSetProgram, 0, program);
    }

    if (!jack.activate(error)) return fail(error);
    if (options.connect && !jack.connectPlayback(error)) return fail(error);
    for (const std::string& source : options.midiInputs)
        if (!jack.connectMidiSource(source, error)) return fail(error);

    shownProgram = static_cast<int>(plugin.instance.dispatch(effGetProgram));
    shownName = app::programName(plugin.instance);
    // The panel asks for a new size when its zoom changes in its option menu.
    plugin.answers.resizeWindow = [this](int width, int height) { return panel.resize(width, height); };
    if (options.gui && !panel.open(plugin.instance, app::windowTitle(shownName), error)) return fail(error);

    int status = 0;
    auto nextIdle = Clock::now();
    auto nextLoad = Clock::now() + kLoadSamplePeriod;
    for (;;) {
        if (quitSignal != 0) break;
        if (jack.serverGone()) {
            report("the JACK server has stopped");
            status = 1;
            break;
        }
        if (options.gui && !panel.handleEvents()) break;
        const auto now = Clock::now();
        if (now >= nextIdle) {
            if (jack.applyServerChanges()) {
                plugin.answers.sampleRate = jack.sampleRate();
                plugin.answers.blockSize = jack.bufferSize();
                if (options.verbose)
                    report("the server runs at " + std::to_string(jack.sampleRate()) + " Hz, " +
                           std::to_string(jack.bufferSize()) + " frames");
            }
            panel.idle();
            watchProgram(now);
            nextIdle = now + kIdlePeriod;
        }
        if (now >= nextLoad) {
            sampleLoad();
            nextLoad = now + kLoadSamplePeriod;
        }
        pollfd fds[3] = {{signalPipe[0], POLLIN, 0}, {jack.wakeFd(), POLLIN, 0}, {panel.fd(), POLLIN, 0}};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextIdle - Clock::now());
        poll(fds, options.gui ? 3 : 2, static_cast<int>(std::max<long long>(0, wait.count())) + 1);
        if (fds[1].revents & POLLIN) {
            jack.drainWake();
            nextIdle = Clock::now();  // a rate or size change is applied at once
        }
    }

    if (options.verbose) {
        sampleLoad();
        printStatistics();
    }
    jack.deactivate();
    panel.close();
    if (!saveState()) status = 1;
    if (!options.savePath.empty() && !saveFile()) status = 1;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    commandLine.assign(argv + 1, argv + argc);
    try {
        options = app::parseOptions(commandLine);
    } catch (const app::UsageError& e) {
        report(e.what());
        return 2;
    }
    desktopStart = options.desktop;
    if (options.help) {
        std::fputs(app::usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tarvik %s\n", TARVIK_VERSION);
        return 0;
    }
    if (!installSignals()) return fail("cannot install the signal handlers");
    return Application(options).run();
}
