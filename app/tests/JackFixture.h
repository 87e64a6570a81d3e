// What the application's tests run against: a JACK server of their own on
// the dummy driver, the application as a child process, and a probe client
// that plays a scripted MIDI sequence and records the application's outputs.
// Every process is stopped by its id, also when a test fails.
#pragma once

#include <jack/jack.h>
#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace apptest {

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

// jackd -n NAME -d dummy -r 48000 -p PERIOD, with JACK_DEFAULT_SERVER set to
// its unique name for this process and its children.
class JackServer {
public:
    explicit JackServer(const TempDir& temp, int period = 128, bool synchronous = true);
    ~JackServer();
    bool ready() const { return answered; }
    // What jackd wrote to its standard error.
    std::string errors() const;
    std::string name;

private:
    pid_t pid = -1;
    bool answered = false;
    std::string errorPath;
};

// An Xvfb display of our own; name() is empty when none could start.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const TempDir& temp);
    ~VirtualDisplay();
    const std::string& name() const { return display; }

private:
    pid_t pid = -1;
    std::string display;
};

// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
bool closeWindow(const std::string& display, unsigned long window);

// Runs a command line through the shell; its standard output, or empty.
std::string capture(const std::string& command);

// The application, started with arguments; its standard error goes to a file.
class AppProcess {
public:
    // withApp: args follow the built tarvik; otherwise args[0] is the program.
    AppProcess(const TempDir& temp, const std::vector<std::string>& args, bool withApp = true);
    ~AppProcess();
    bool started() const { return pid > 0; }
    bool running();
    // Sends the signal and waits; the exit status, or -1 if it did not end in time.
    int stop(int signal = SIGTERM, int timeoutMillis = 10000);
    int wait(int timeoutMillis = 10000);
    std::string errors() const;

private:
    pid_t pid = -1;
    int status = -1;
    std::string errorPath;
};

struct MidiStep {
    uint32_t frame;  // from the start of the run
    std::vector<uint8_t> bytes;
};

// A JACK client with a MIDI output and two audio inputs.
class JackProbe {
public:
    explicit JackProbe(const std::string& name);
    ~JackProbe();
    bool ok() const { return client != nullptr; }
    std::string midiPort() const;
    // Waits until `app` has connected to our MIDI output, then connects its
    // audio outputs to our inputs.
    bool attach(const std::string& app, int timeoutMillis = 20000);
    // Plays the script from the next cycle on and records `frames` frames.
    bool run(const std::vector<MidiStep>& script, uint32_t frames, int timeoutMillis = 30000);
    jack_client_t* handle() const { return client; }
    // Xruns the server reported during the last run.
    uint32_t xrunsInRun() const { return xruns; }
    std::vector<float> left, right;

private:
    static int processThunk(jack_nframes_t frames, void* self);
    static int xrunThunk(void* self);
    int process(jack_nframes_t frames);

    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* inputs[2] = {nullptr, nullptr};
    const std::vector<MidiStep>* script = nullptr;
    size_t nextStep = 0;
    uint32_t position = 0, length = 0;
    std::atomic<int> phase{0};  // 0 idle, 1 running, 2 done
    std::atomic<uint32_t> xruns{0};
};

// A program of a single square at the written pitch: oscillator 1's 2' alone,
// envelopes open, filter open, no modulation, noise or chorus.
std::vector<std::pair<int, float>> plainPatch();
// Runs tarvik-render to make the plug-in's bank chunk with program 0 set to
// `values`, saved as `file` in temp (in the form its extension names); the
// file's bytes, empty on failure.
std::vector<unsigned char> makeChunk(const TempDir& temp, const std::vector<std::pair<int, float>>& values,
                                     const std::string& file = "bank.chunk");
// A format-0 MIDI file, 480 ticks a quarter at 120 BPM (960 ticks a second):
// frames at 48 kHz must be multiples of 50.
void writeMidiFile(const std::string& path, const std::vector<MidiStep>& script);
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> readFile(const std::string& path);

constexpr uint32_t kPluginId = 0x5144574D;  // 'QDWM'
constexpr int kRate = 48000;

}  // namespace apptest
