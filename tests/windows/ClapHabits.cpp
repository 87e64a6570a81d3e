#include "ClapHabits.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "ClapInstance.h"
#include "HabitTable.h"
#include "HostSystem.h"

namespace {

constexpr uint32_t kBlock = 512;
constexpr double kPeakBound = 2000.0;  // beyond it the output is broken, as for the VST 2.4 habits

using habits::require;

// One instance of the file under test, ready to process at rate.
struct Clap {
    Clap(const std::string& path, double rate = 44100.0) {
        const std::string failed = instance.load(path);
        require(failed.empty(), failed);
        require(instance.activate(rate, 1, 8192), "activate refused");
        require(instance.startProcessing(), "start_processing refused");
    }
    // One block with these notes (key, velocity 0..127; 0 releases) at frame 0; the peak of both channels.
    double play(const std::vector<std::pair<int16_t, int>>& notes, uint32_t frames = kBlock) {
        hostkit::ClapEventList events(notes.size());
        for (const auto& n : notes)
            events.addNote(n.second > 0 ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, 0, n.first,
                           n.second / 127.0);
        std::vector<float> left(frames), right(frames);
        float* outputs[2] = {left.data(), right.data()};
        require(instance.process(outputs, 2, frames, events) == CLAP_PROCESS_CONTINUE, "process refused");
        double peak = 0.0;
        for (const auto* channel : {&left, &right})
            for (float v : *channel) {
                require(std::isfinite(v), "the output is not finite");
                peak = std::max(peak, static_cast<double>(std::fabs(v)));
            }
        require(peak < kPeakBound, "the output peaks beyond the bound");
        return peak;
    }
    double chord() { return play({{60, 100}, {64, 100}, {67, 100}}); }
    // The chord released falls silent within two seconds.
    void requireReleases(double rate, const std::string& what) {
        play({{60, 0}, {64, 0}, {67, 0}});
        double last = 1.0;
        for (int b = 0; b < static_cast<int>(2.0 * rate / kBlock) + 1 && last > 0.0; ++b) last = play({});
        require(last == 0.0, what + ": a note still sounds two seconds after its release");
    }
    const clap_plugin_gui_t* gui() {
        const auto* g = instance.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        require(g != nullptr, "no gui extension");
        return g;
    }
    void openIn(HostWindow& window) {
        const clap_plugin_t* p = instance.handle();
        require(gui()->create(p, hostWindowApi(), false), "gui create refused");
        clap_window_t parent{};
        parent.api = hostWindowApi();
        parent.ptr = window.handle();
        require(gui()->set_parent(p, &parent), "gui set_parent refused");
        require(gui()->show(p), "gui show refused");
        require(settles(window, true), "the panel made no window inside the host's");
    }
    // The panel's window shows in the host's (or is gone from it) within two seconds: on X11 the panel
    // has a connection of its own, which the server may serve after the host's.
    static bool settles(HostWindow& window, bool shown) {
        for (int i = 0; i < 200; ++i) {
            window.pump();
            const int count = window.pluginWindows();
            if (shown ? count != 0 : count <= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void idle(HostWindow& window, int times) {
        for (int i = 0; i < times; ++i) {
            window.pump();
            instance.idle(true);
        }
    }
    hostkit::ClapInstance instance;
};

struct Context {
    std::string path;
    std::FILE* log;
};

// ---- Activation and processing ----------------------------------------------

// A host that reactivates at another rate (a new project rate) while a chord is held: the chord is gone
// or still releases, and the new rate plays.
void reactivateAtAnotherRate(Context& c) {
    Clap p(c.path);
    require(p.chord() > 1e-4, "the chord is silent");
    p.instance.deactivate();
    require(p.instance.activate(96000.0, 1, 8192) && p.instance.startProcessing(), "reactivation refused");
    p.play({});
    require(p.chord() > 1e-4, "the chord at 96 kHz is silent");
    p.requireReleases(96000.0, "after reactivation");
}

// Hosts stop and start processing around transport changes while notes are held.
void stopAndStartWhileHeld(Context& c) {
    Clap p(c.path);
    p.chord();
    for (int i = 0; i < 20; ++i) {
        p.instance.stopProcessing();
        require(p.instance.startProcessing(), "start_processing refused after a stop");
        p.play({});
    }
    require(p.play({}) > 1e-4, "the held chord went silent across stop and start");
    p.requireReleases(44100.0, "after stops and starts");
}

// A parameter flush from a host that is active but not processing; the values hold in the next block.
void flushWhileActive(Context& c) {
    Clap p(c.path);
    p.instance.stopProcessing();
    hostkit::ClapEventList in(2);
    in.addParamValue(0, 21, 0.75);
    p.instance.flush(in);
    require(p.instance.startProcessing(), "start_processing refused");
    p.play({});
    require(p.instance.paramValue(21) == 0.75, "the flushed value did not hold");
}

// State saved and loaded on the main thread while the audio thread renders: every block finite, the
// loaded state holds afterwards.
void stateWhileRendering(Context& c) {
    Clap p(c.path);
    std::vector<uint8_t> state;
    require(p.instance.saveState(state), "no state");
    std::atomic<bool> stop{false};
    std::string audioFailure;
    std::thread audio([&] {
        try {
            while (!stop.load()) p.chord(), p.play({{60, 0}, {64, 0}, {67, 0}});
        } catch (const habits::Failed& f) {
            audioFailure = f.reason;
        }
    });
    hostkit::ClapEventList in(1);
    for (int i = 0; i < 50; ++i) {
        std::vector<uint8_t> saved;
        p.instance.saveState(saved);
        require(p.instance.loadState(state), "a state load refused");
    }
    stop = true;
    audio.join();
    require(audioFailure.empty(), audioFailure);
    std::vector<uint8_t> after;
    require(p.instance.saveState(after) && after == state, "the loaded state did not hold");
}

// Timers and descriptors the plug-in never registered: ignored.
void unknownTimersAndDescriptors(Context& c) {
    Clap p(c.path);
    const auto* timer = p.instance.extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    require(timer != nullptr, "no timer-support extension");
    timer->on_timer(p.instance.handle(), 12345);
    p.instance.fdReady(-1, CLAP_POSIX_FD_READ);
    require(p.chord() > 1e-4, "silent after stray callbacks");
}

void sixtyFourInstances(Context& c) {
    std::vector<std::unique_ptr<Clap>> all;
    for (int i = 0; i < 64; ++i) all.push_back(std::make_unique<Clap>(c.path));
    for (auto& p : all) require(p->chord() > 1e-4, "an instance of 64 is silent");
}

// ---- The panel in the host's windows ----------------------------------------

std::unique_ptr<HostWindow> hostWindow() {
    std::string error;
    std::unique_ptr<HostWindow> window = openHostWindow(error);
    require(window != nullptr, error);
    return window;
}

// The panel created, embedded and destroyed 50 times while notes play: no window left, the notes play on.
void panelFiftyTimes(Context& c) {
    Clap p(c.path);
    std::unique_ptr<HostWindow> window = hostWindow();
    p.chord();
    for (int i = 0; i < 50; ++i) {
        p.openIn(*window);
        p.play({}, 64);
        p.idle(*window, 2);
        p.gui()->destroy(p.instance.handle());
        require(Clap::settles(*window, false),
                "a destroyed panel left its window behind (round " + std::to_string(i) + ")");
        require(p.instance.timers().empty(), "a destroyed panel left its timer registered");
    }
    require(p.play({}) > 1e-4, "the chord after 50 panels");
    p.requireReleases(44100.0, "the chord after 50 panels");
}

// The host's window goes before the panel is destroyed; then a new panel opens.
void parentGoneFirst(Context& c) {
    Clap p(c.path);
    {
        std::unique_ptr<HostWindow> window = hostWindow();
        p.openIn(*window);
        p.idle(*window, 3);
        window->destroy();
        p.instance.idle(true);
        p.gui()->destroy(p.instance.handle());
    }
    std::unique_ptr<HostWindow> again = hostWindow();
    p.openIn(*again);
    p.idle(*again, 3);
    p.gui()->destroy(p.instance.handle());
    require(p.chord() > 1e-4, "the instance after its host window went");
}

// The plug-in destroyed with its panel still open takes the panel's window with it.
void destroyWithPanelOpen(Context& c) {
    std::unique_ptr<HostWindow> window = hostWindow();
    {
        Clap p(c.path);
        p.openIn(*window);
        p.idle(*window, 3);
        p.chord();
    }
    require(Clap::settles(*window, false), "destroy left the panel's window behind");
}

struct Habit {
    const char* name;
    void (*run)(Context&);
    bool needsWindows;
};

const Habit kHabits[] = {
    {"reactivation at another rate while a chord is held: the new rate plays, no stuck note",
     &reactivateAtAnotherRate, false},
    {"stop and start processing 20 times while a chord is held: it sounds on, then releases",
     &stopAndStartWhileHeld, false},
    {"a flush while active and not processing: the value holds", &flushWhileActive, false},
    {"state saved and loaded while audio renders: finite, the loaded state holds", &stateWhileRendering,
     false},
    {"timer and descriptor callbacks never registered: ignored", &unknownTimersAndDescriptors, false},
    {"64 instances in one process: all play", &sixtyFourInstances, false},
    {"panel made and destroyed 50 times while notes play: no window or timer left, the notes play on",
     &panelFiftyTimes, true},
    {"host window destroyed before the panel: no crash, a new panel opens", &parentGoneFirst, true},
    {"plug-in destroyed with its panel open: its window goes with it", &destroyWithPanelOpen, true},
};

}  // namespace

std::string runClapHabits(const std::string& path, std::FILE* log) {
    Context c{path, log};
    return habits::runTable(kHabits, c, log, [](const Habit& habit) -> const char* {
        return habit.needsWindows && !hostHasWindows() ? "no windows here" : nullptr;
    });
}
