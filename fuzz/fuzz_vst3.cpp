// The VST 3 face through the host kit's VST 3 instance, in this process.
// Input: a control byte, a 16-bit state length and that many state bytes,
// then 8-byte records that fill the next block's event list and parameter
// changes or run a block:
//   control bit 0   load the state through our stream (else skip it)
//   control bits 1-3  the stream hands out at most that many bytes per read (0: all)
//   record: kind, a, b, c, offset (int16, little-endian), value, frames
//     kind % 5: 0 note on (pitch int8 a, velocity from value, beyond 0..1 too),
//               1 note off, 2 a parameter change (id picked by a, value from
//               value and c, NaN and beyond 0..1 included), 3 a block of
//               frames * 9 frames (0: a flush), 4 a MIDI message a b c as the kit maps it
// Every block is finite and within the engine's loudest output; after the
// input every note-off reaches its voices; the state it writes loads back
// to itself.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LoudestOutput.h"
#include "Vst3Ids.h"
#include "Vst3Instance.h"
#include "Vst3Synth.h"

extern "C" void* GetPluginFactory();

namespace {

constexpr int32_t kMaxFrames = 70000;

struct Session {
    Session() : left(kMaxFrames), right(kMaxFrames) {
        if (!vst3.openFactory(static_cast<v3_plugin_factory**>(GetPluginFactory()), "fuzz")) std::abort();
        vst3.setup(44100.0, 4096);
        vst3.setActive(true);
        vst3.setProcessing(true);
        synth = static_cast<Vst3Synth::Slot*>(static_cast<void*>(vst3.component))->owner;
    }
    void render(int32_t frames, loudest::PeakMeter& peaks, const char* where) {
        float* out[2] = {left.data(), right.data()};
        vst3.process(out, frames);
        for (int32_t c = 0; c < 2 && frames > 0; ++c) {
            for (int32_t i = 0; i < frames; ++i)
                if (!std::isfinite(out[c][i])) {
                    std::fprintf(stderr, "non-finite output at frame %d after %s\n", static_cast<int>(i),
                                 where);
                    std::abort();
                }
            peaks.add(out[c], frames, synth->instrument.engine);
        }
        if (peaks.beyondBound()) {
            std::fprintf(stderr, "peak %g beyond %g after %s\n", peaks.largest(), peaks.bound(), where);
            std::abort();
        }
    }
    hostkit::Vst3Instance vst3;
    Vst3Synth* synth = nullptr;
    std::vector<float> left, right;
};

Session& session() {
    static Session s;
    return s;
}

// The ids a record may name: host parameters, the program list, the hidden controllers, and none.
v3_param_id pickId(uint8_t a) {
    switch (a % 6) {
        case 0: return vst3ids::kProgramId;
        case 1: return vst3ids::kPitchBendId;
        case 2: return vst3ids::kMidiProxyBase + (a >> 1) % 128;
        case 3: return 100000u + a;
        default: return a % kHostParamCount;
    }
}

double valueOf(uint8_t value, uint8_t c) {
    if (c == 0xFF) return NAN;
    return (value / 255.0) * (1.0 + (c & 3)) - 0.5 * (c & 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    Session& s = session();
    const uint8_t control = data[0];
    size_t stateSize = data[1] | (static_cast<size_t>(data[2]) << 8);
    stateSize = stateSize < size - 3 ? stateSize : size - 3;
    if ((control & 1) != 0)
        s.vst3.loadState(std::vector<uint8_t>(data + 3, data + 3 + stateSize), (control >> 1) & 7);
    loudest::PeakMeter peaks;
    s.render(64, peaks, "the state");

    for (size_t at = 3 + stateSize; at + 8 <= size; at += 8) {
        const uint8_t* r = data + at;
        const auto offset = static_cast<int16_t>(r[4] | (r[5] << 8));
        v3_event e{};
        e.sample_offset = offset;
        switch (r[0] % 5) {
            case 0:
                e.type = V3_EVENT_NOTE_ON;
                e.note_on = {static_cast<int16_t>(r[3] & 0x1F),
                             static_cast<int8_t>(r[1]),
                             0.0f,
                             static_cast<float>(valueOf(r[6], r[3])),
                             0,
                             -1};
                s.vst3.events.add(e);
                break;
            case 1:
                e.type = V3_EVENT_NOTE_OFF;
                e.note_off = {static_cast<int16_t>(r[3] & 0x1F), static_cast<int8_t>(r[1]),
                              static_cast<float>(valueOf(r[6], r[3])), -1, 0.0f};
                s.vst3.events.add(e);
                break;
            case 2: s.vst3.changes.add(pickId(r[1]), offset, valueOf(r[6], r[3])); break;
            case 3: s.render(r[7] * 9, peaks, "a block"); break;
            default:
                s.vst3.addMidi(offset, static_cast<uint8_t>(r[1] | 0x80), r[2] & 0x7F, r[3] & 0x7F);
                break;
        }
    }
    s.render(256, peaks, "the last records");

    // Every note released, the pedal too.
    for (int16_t key = 0; key < 128; ++key) {
        v3_event off{};
        off.type = V3_EVENT_NOTE_OFF;
        off.note_off = {0, key, 0.0f, -1, 0.0f};
        s.vst3.events.add(off);
    }
    s.vst3.addMidi(0, 0xB0, 64, 0);
    // A stuck note is a voice the note-offs did not reach: every voice is released (how long an
    // envelope then takes to end is the engine's: with a release rate of 0 it never does).
    s.render(64, peaks, "the release");
    for (int32_t i = 0; i < kMaxVoices; ++i) {
        const Voice& v = s.synth->instrument.engine.voice(i);
        if (v.active != 0 && v.released == 0) {
            std::fprintf(stderr, "a note is stuck: key %d still held after every note-off\n", v.key);
            std::abort();
        }
    }

    std::vector<uint8_t> saved, again;
    if (!s.vst3.saveState(saved) || s.vst3.loadState(saved) != vst3::kOk) std::abort();
    s.render(1, peaks, "the reload");
    if (!s.vst3.saveState(again) || again != saved) {
        std::fprintf(stderr, "the state it wrote did not load back to itself\n");
        std::abort();
    }
    return 0;
}
