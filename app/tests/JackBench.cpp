// tarvik-jack-bench [SECONDS]: the application under load on a JACK server
// of its own (dummy driver, 48 kHz, 64-frame periods, asynchronous as a
// player's server runs): 16 notes of "Softpad" held for SECONDS (default 60),
// then the xruns, the DSP load the server reports and the process callback's
// longest call, as tarvik --verbose prints them. Run it through
// private-shm.sh. A measurement, not a test: it passes or fails nothing.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "JackFixture.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: tarvik-jack-bench [SECONDS]\n");
        return 2;
    }
    apptest::TempDir temp;
    apptest::JackServer server(temp, 64, false);
    if (!server.ready()) {
        std::fprintf(stderr, "tarvik-jack-bench: the JACK server did not start\n");
        return 1;
    }
    const std::string tag = std::to_string(getpid());
    apptest::JackProbe probe("bench-probe-" + tag);
    const std::string synth = "bench-synth-" + tag;
    apptest::AppProcess app(temp, {"--no-gui", "--verbose", "--name", synth, "--program", "Softpad",
                                   "--state", temp.path("state"), "--midi-in", probe.midiPort()});
    if (!probe.ok() || !probe.attach(synth)) {
        std::fprintf(stderr, "tarvik-jack-bench: the application did not connect: %s\n",
                     app.errors().c_str());
        return 1;
    }
    std::vector<apptest::MidiStep> script;
    for (int i = 0; i < 16; ++i)
        script.push_back({static_cast<uint32_t>(i), {0x90, uint8_t(48 + 2 * i), 100}});
    const uint32_t frames = static_cast<uint32_t>(seconds) * apptest::kRate;
    for (int i = 0; i < 16; ++i) script.push_back({frames - 64, {0x80, uint8_t(48 + 2 * i), 0}});
    if (!probe.run(script, frames, (seconds + 30) * 1000)) {
        std::fprintf(stderr, "tarvik-jack-bench: the run did not finish\n");
        return 1;
    }
    const int status = app.stop();
    // The dummy driver logs each wake-up that came a period or more late: the
    // machine's scheduling, not a client's work.
    const std::vector<unsigned char> log = apptest::readFile(temp.path("jackd.err"));
    const std::string text(log.begin(), log.end());
    int late = 0;
    long worst = 0;
    for (size_t at = text.find("Process XRun = "); at != std::string::npos;
         at = text.find("Process XRun = ", at + 1)) {
        ++late;
        worst = std::max(worst, std::strtol(text.c_str() + at + 15, nullptr, 10));
    }
    std::printf("16 voices held for %d s at 48 kHz, 64-frame periods, dummy driver: %u xruns while held\n%s",
                seconds, probe.xrunsInRun(), app.errors().c_str());
    std::printf("the driver woke late %d times (worst %ld us late)\n", late, worst);
    return status == 0 ? 0 : 1;
}
