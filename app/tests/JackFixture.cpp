#include "JackFixture.h"

#include <fcntl.h>
#include <jack/midiport.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace apptest {

namespace {

using Clock = std::chrono::steady_clock;

void quiet(const char*) {}

void sleepMillis(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The child also ends when the test process dies, however it dies.
pid_t spawn(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
            int deathSignal = SIGKILL) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, deathSignal);
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
}

// The exit status once the process ends within the time, else -1.
int waitFor(pid_t pid, int timeoutMillis) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (Clock::now() >= end) return -1;
        sleepMillis(10);
    }
}

// SIGTERM, so a server cleans up after itself; SIGKILL if it will not go.
void stopServer(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (waitFor(pid, 10000) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

void put(std::vector<unsigned char>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

TempDir::TempDir() {
    char pattern[] = "/tmp/tarvik-app-XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

JackServer::JackServer(const TempDir& temp, int period, bool synchronous) {
    name = "tarvik-test-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    std::vector<std::string> args{"jackd", "-n", name};
    // Synchronous: the server waits for every client, so a busy machine slows
    // the run instead of dropping blocks from the recording.
    if (synchronous) args.insert(args.end(), {"-S", "-t", "10000"});
    args.insert(args.end(), {"-d", "dummy", "-r", std::to_string(kRate), "-p", std::to_string(period)});
    errorPath = temp.path("jackd.err");
    pid = spawn(args, temp.path("jackd.out"), errorPath, SIGTERM);
    if (pid <= 0) return;
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < end && waitpid(pid, nullptr, WNOHANG) == 0) {
        jack_status_t status{};
        jack_client_t* c =
            jack_client_open(("wait-" + std::to_string(getpid())).c_str(), JackNoStartServer, &status);
        if (c != nullptr) {
            jack_client_close(c);
            answered = true;
            return;
        }
        sleepMillis(50);
    }
}

JackServer::~JackServer() { stopServer(pid); }

std::string JackServer::errors() const {
    const std::vector<unsigned char> text = readFile(errorPath);
    return std::string(text.begin(), text.end());
}

VirtualDisplay::VirtualDisplay(const TempDir& temp) {
    const std::string numberFile = temp.path("xvfb.display");
    // -noreset: a panel closed as the last client must not leave the next one to meet a server resetting.
    pid = spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                numberFile, temp.path("xvfb.err"), SIGTERM);
    if (pid <= 0) return;
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < end && waitpid(pid, nullptr, WNOHANG) == 0) {
        const std::vector<unsigned char> text = readFile(numberFile);
        if (!text.empty() && text.back() == '\n') {
            display = ":" + std::string(text.begin(), text.end() - 1);
            return;
        }
        sleepMillis(20);
    }
}

VirtualDisplay::~VirtualDisplay() { stopServer(pid); }

bool closeWindow(const std::string& name, unsigned long window) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

std::string capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    return out;
}

AppProcess::AppProcess(const TempDir& temp, const std::vector<std::string>& args, bool withApp) {
    static int count = 0;
    const std::string tag = "app" + std::to_string(++count);
    errorPath = temp.path(tag + ".err");
    std::vector<std::string> all;
    if (withApp) all.push_back(TARVIK_APP_PATH);
    all.insert(all.end(), args.begin(), args.end());
    pid = spawn(all, temp.path(tag + ".out"), errorPath);
}

AppProcess::~AppProcess() {
    if (pid > 0 && status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool AppProcess::running() {
    if (pid <= 0 || status >= 0) return false;
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) == pid) {
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return false;
    }
    return true;
}

int AppProcess::stop(int signal, int timeoutMillis) {
    if (running()) kill(pid, signal);
    return wait(timeoutMillis);
}

int AppProcess::wait(int timeoutMillis) {
    if (pid <= 0) return -1;
    if (status < 0) status = waitFor(pid, timeoutMillis);
    return status;
}

std::string AppProcess::errors() const {
    std::ifstream in(errorPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

JackProbe::JackProbe(const std::string& name) {
    jack_status_t status{};
    client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) return;
    midiOut = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    inputs[0] = jack_port_register(client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register(client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, processThunk, this);
    jack_set_xrun_callback(client, xrunThunk, this);
    if (midiOut == nullptr || inputs[0] == nullptr || inputs[1] == nullptr || jack_activate(client) != 0) {
        jack_client_close(client);
        client = nullptr;
    }
}

JackProbe::~JackProbe() {
    if (client != nullptr) {
        jack_deactivate(client);
        jack_client_close(client);
    }
}

std::string JackProbe::midiPort() const { return jack_port_name(midiOut); }

bool JackProbe::attach(const std::string& app, int timeoutMillis) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (jack_port_connected(midiOut) == 0) {
        if (Clock::now() >= end) return false;
        sleepMillis(20);
    }
    return jack_connect(client, (app + ":out_left").c_str(), jack_port_name(inputs[0])) == 0 &&
           jack_connect(client, (app + ":out_right").c_str(), jack_port_name(inputs[1])) == 0;
}

bool JackProbe::run(const std::vector<MidiStep>& steps, uint32_t frames, int timeoutMillis) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    script = &steps;
    nextStep = 0;
    position = 0;
    length = frames;
    xruns = 0;
    phase = 1;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (phase != 2) {
        if (Clock::now() >= end) {
            phase = 0;
            sleepMillis(100);  // the callback sees it within a period
            return false;
        }
        sleepMillis(10);
    }
    phase = 0;
    return true;
}

int JackProbe::processThunk(jack_nframes_t frames, void* self) {
    return static_cast<JackProbe*>(self)->process(frames);
}

int JackProbe::xrunThunk(void* self) {
    auto* probe = static_cast<JackProbe*>(self);
    if (probe->phase == 1) ++probe->xruns;
    return 0;
}

int JackProbe::process(jack_nframes_t frames) {
    void* midi = jack_port_get_buffer(midiOut, frames);
    jack_midi_clear_buffer(midi);
    if (phase != 1) return 0;
    while (nextStep < script->size() && (*script)[nextStep].frame < position + frames) {
        const MidiStep& step = (*script)[nextStep++];
        jack_midi_event_write(midi, step.frame - position, step.bytes.data(), step.bytes.size());
    }
    const auto* l = static_cast<const float*>(jack_port_get_buffer(inputs[0], frames));
    const auto* r = static_cast<const float*>(jack_port_get_buffer(inputs[1], frames));
    const uint32_t n = std::min<uint32_t>(frames, length - position);
    std::memcpy(left.data() + position, l, sizeof(float) * n);
    std::memcpy(right.data() + position, r, sizeof(float) * n);
    position += n;
    if (position >= length) phase = 2;
    return 0;
}

std::vector<std::pair<int, float>> plainPatch() {
    std::vector<std::pair<int, float>> values;
    for (int i = 0; i < 59; ++i) values.emplace_back(i, 0.0f);
    for (auto [index, value] : {std::pair<int, float>{0, 0.5f},
                                {1, 0.5f},
                                {3, 1.0f},
                                {32, 1.0f},
                                {4, 0.5f},
                                {5, 0.5f},
                                {10, 1.0f},
                                {12, 1.0f},
                                {16, 1.0f},
                                {18, 1.0f},
                                {28, 1.0f},
                                {30, 1.0f},
                                {20, 1.0f},
                                {55, 0.5f},
                                {56, 0.5f},
                                {47, 0.5f}})
        values[static_cast<size_t>(index)].second = value;
    return values;
}

std::vector<unsigned char> makeChunk(const TempDir& temp, const std::vector<std::pair<int, float>>& values,
                                     const std::string& file) {
    const std::string out = temp.path(file);
    std::vector<std::string> args{TARVIK_RENDER_PATH, "--list", "--program", "0"};
    for (const auto& [index, value] : values) {
        char setting[64];
        std::snprintf(setting, sizeof setting, "%d=%.9g", index, static_cast<double>(value));
        args.insert(args.end(), {"--set", setting});
    }
    args.insert(args.end(), {"--save-state", out});
    const pid_t pid = spawn(args, temp.path("render-list.out"), temp.path("render-list.err"));
    if (pid <= 0 || waitFor(pid, 60000) != 0) return {};
    return readFile(out);
}

void writeMidiFile(const std::string& path, const std::vector<MidiStep>& script) {
    std::vector<unsigned char> track;
    uint32_t lastTick = 0;
    auto delta = [&](uint32_t ticks) {
        unsigned char bytes[5];
        int n = 0;
        bytes[n++] = ticks & 0x7F;
        while ((ticks >>= 7) > 0) bytes[n++] = 0x80 | (ticks & 0x7F);
        while (n > 0) track.push_back(bytes[--n]);
    };
    delta(0);
    track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us a quarter
    for (const MidiStep& step : script) {
        const uint32_t tick = step.frame / 50;
        delta(tick - lastTick);
        lastTick = tick;
        track.insert(track.end(), step.bytes.begin(), step.bytes.end());
    }
    delta(0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<unsigned char> file{'M', 'T', 'h', 'd'};
    put(file, 6, 4);
    put(file, 0, 2);
    put(file, 1, 2);
    put(file, 480, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put(file, static_cast<uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    writeFile(path, file);
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace apptest
