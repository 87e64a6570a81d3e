// Writes the fuzzers' seed corpora (fuzz/corpus/<name>/): real chunks of both
// layouts, a few host scripts and LV2 inputs. Run once; the seeds are kept in the tree.
//   make_seeds <corpus directory>
#include <lv2/atom/forge.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "Lv2FuzzHost.h"
#include "Messages.h"
#include "PlayingState.h"

namespace {

using Bytes = std::vector<uint8_t>;

void write(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void putInt(Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

Bytes chunkOf(fuzzhost::Plugin& p) {
    void* data = nullptr;
    const VstIntPtr size = p.dispatch(effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

Bytes withControl(uint8_t control, const Bytes& chunk) {
    Bytes out{control};
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// An LV2 input: the header, the state property's bytes, then the events.
Bytes lv2Input(uint8_t kind, const Bytes& property, uint8_t frames, uint8_t second, const Bytes& events) {
    const auto size = static_cast<uint16_t>(property.size());
    Bytes out{kind, static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8), 0, 0, frames, second};
    out.insert(out.end(), property.begin(), property.end());
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

void addMidiEvent(Bytes& events, int64_t frame, const Bytes& midi, LV2_URID midiType) {
    LV2_Atom_Event ev = {};
    ev.time.frames = frame;
    ev.body.size = static_cast<uint32_t>(midi.size());
    ev.body.type = midiType;
    const size_t at = events.size();
    events.resize(at + lv2_atom_pad_size(static_cast<uint32_t>(sizeof ev + midi.size())), 0);
    std::memcpy(events.data() + at, &ev, sizeof ev);
    std::memcpy(events.data() + at + sizeof ev, midi.data(), midi.size());
}

// Panel messages forged with the map's ids, in the order the plug-in maps them.
Bytes panelEvents() {
    lv2fuzz::UridMap map;
    messages::Urids u;
    u.map(&map.feature);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map.feature);
    uint8_t buffer[1024] = {};
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_sequence_head(&forge, &frame, 0);
    lv2_atom_forge_frame_time(&forge, 0);
    messages::writeHello(forge, u);
    lv2_atom_forge_frame_time(&forge, 10);
    messages::writeProgram(forge, u, 3);
    lv2_atom_forge_frame_time(&forge, 20);
    messages::writeValue(forge, u, kPolyphonyIndex, 4.0f);
    lv2_atom_forge_frame_time(&forge, 30);
    messages::writeNote(forge, u, 64, 100);
    lv2_atom_forge_frame_time(&forge, 400);
    messages::writeNote(forge, u, 64, 0);
    lv2_atom_forge_pop(&forge, &frame);
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(buffer);
    const auto* body = buffer + sizeof(LV2_Atom) + sizeof(LV2_Atom_Sequence_Body);
    return Bytes(body, body + seq->atom.size - sizeof(LV2_Atom_Sequence_Body));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    fuzzhost::Plugin p;
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    p.dispatch(effSetProgram, 0, 7);
    const Bytes real = chunkOf(p);  // 31152 bytes, program 7 current

    // The older layout: three 252-byte records (name, 55 values) from the bank.
    Bytes legacy(48 + 3 * 252, 0);
    putInt(legacy, 0, 55);
    putInt(legacy, 4, 3);
    putInt(legacy, 8, 1);
    putInt(legacy, 12, 2);
    putInt(legacy, 20, 16);
    for (int r = 0; r < 3; ++r)
        std::memcpy(legacy.data() + 48 + r * 252, real.data() + 48 + r * 324, 32 + 55 * 4);

    const std::string chunks = dir + "/fuzz_chunk/";
    write(chunks + "bank-program7", withControl(0, real));
    write(chunks + "preset-program7", withControl(1, real));
    write(chunks + "legacy-3-programs", withControl(0, legacy));
    write(chunks + "header-only", withControl(0, Bytes(real.begin(), real.begin() + 48)));
    write(chunks + "ten-records-claimed-short",
          withControl(4, Bytes(real.begin(), real.begin() + 48 + 10 * 324)));
    Bytes huge = Bytes(real.begin(), real.begin() + 48 + 2 * 324);
    putInt(huge, 4, 0x7fffffff);
    putInt(huge, 8, -5);
    putInt(huge, 20, 1000);
    write(chunks + "lying-header", withControl(0, huge));
    write(chunks + "short", withControl(0, Bytes{55, 0, 0, 0, 3}));
    // A player's settings after the bank: a taught controller, the pedal ignored, a tuning.
    PlayingSettings playing;
    playing.learned[21] = param::kFltFrq;
    playing.pedalIgnored = true;
    playing.tuned = true;
    for (int key = 0; key < 128; ++key)
        playing.pitches.pitch[key] = key % 12 == 1 ? kKeyPitchSilent : key * 120;
    std::strcpy(playing.tuningName, "seed");
    Bytes extended = real;
    extended.resize(real.size() + kExtensionSize);
    writeExtension(extended.data() + real.size(), playing);
    write(chunks + "bank-with-player-settings", withControl(0, extended));

    // Host scripts: the fuzzer's choices are read from the bytes in order, so
    // these only need to reach the event, render, parameter and chunk paths.
    const std::string host = dir + "/fuzz_host/";
    write(host + "notes-and-blocks",
          Bytes{0, 4, 1, 0x90, 60, 100, 0, 1, 0, 0, 2, 1, 0, 2, 0, 0, 0, 0, 1, 0x80, 60, 0, 0, 2, 1, 0, 2});
    write(host + "parameters",
          Bytes{5, 1, 21, 0, 6, 1, 47, 3, 5, 0, 0xff, 0xff, 0xff, 0x7f, 1, 2, 1, 0, 128});
    write(host + "chunk-round-trip",
          Bytes{11, 0, 12, 0, 3, 0x10, 0x20, 0x30, 2, 1, 0, 200, 13, 5, 0x40, 0x40});
    write(host + "rates",
          Bytes{13, 0, 13, 4, 0, 0, 0x80, 0x3f, 2, 1, 0, 64, 13, 7, 0xff, 0xff, 0, 0, 2, 1, 0, 64});

    // LV2 inputs: notes on and off (the second past the first block), the
    // panel's messages, and a saved state followed by a note.
    const std::string lv2 = dir + "/fuzz_lv2/";
    lv2fuzz::UridMap ids;
    const LV2_URID midiType = ids.id(LV2_MIDI__MidiEvent);
    Bytes notes;
    addMidiEvent(notes, 0, {0x90, 60, 100}, midiType);
    addMidiEvent(notes, 100, {0x90, 67, 90}, midiType);
    addMidiEvent(notes, 600, {0x80, 60, 0}, midiType);
    addMidiEvent(notes, 1300, {0x80, 67, 0}, midiType);
    write(lv2 + "notes-on-off", lv2Input(lv2fuzz::noState, {}, 200, 120, notes));
    write(lv2 + "panel-messages", lv2Input(lv2fuzz::noState, {}, 150, 0, panelEvents()));
    Bytes note;
    addMidiEvent(note, 0, {0x90, 48, 110}, midiType);
    write(lv2 + "saved-state-program7", lv2Input(lv2fuzz::bytesAsChunk, real, 100, 0, note));
    write(lv2 + "program-preset", lv2Input(lv2fuzz::programInt, {5, 0, 0, 0}, 100, 0, note));
    return 0;
}
