// The messages between the plug-in and its panel: atom objects on the events
// input (panel to plug-in) and on the notify output (plug-in to panel).
//   Hello                         panel opened: send everything it shows
//   Note {key, velocity}          a note played (velocity 0: released); both ways
//   Program {number}              a program chosen (panel) or taken (plug-in)
//   Value {index, value}          a store value: wheel 64, polyphony 65, bend
//                                 range 66 from the panel; any from the plug-in
//   Settings {polyphony, bendRange}  the engine's voices and semitones
//   ProgramName {number, name}    a program's name
//   Learn {index}                 teach the next controller moved to host parameter index (panel)
//   Forget {index}                forget the controller taught to index; index -1: every one (panel)
//   CancelLearn                   drop a pending learn (panel)
//   Pedal {number}                the sustain pedal option: 1 on, 0 ignored (panel)
//   Playing {number, index, name} the pedal option, the parameter waiting for a
//                                 controller (-1 none), the tuning's name (empty:
//                                 12-TET) (plug-in)
//   Tuning {pitches, name}        a tuning: each key's pitch, 128 little-endian
//                                 int16 in an atom:Chunk; no pitches: 12-TET (panel)
//   Revert {number}               from the panel: the factory's sound back over
//                                 the current program (0) or the bank (1)
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "KeyPitches.h"

namespace messages {

struct Urids {
    LV2_URID hello, note, program, value, settings, programName, revert;
    LV2_URID learn, forget, cancelLearn, pedal, playing, tuning, pitches;
    LV2_URID key, velocity, number, index, valueKey, polyphony, bendRange, name;
    LV2_URID atomObject, atomBlank, atomInt, atomFloat, atomString, atomChunk, atomEventTransfer;
    // Map-time only: not for the audio thread.
    void map(LV2_URID_Map* map);
};

// One message as read; fields the message does not carry keep their defaults.
struct Message {
    LV2_URID type = 0;
    int32_t key = -1, velocity = 0, number = -1, index = -1, polyphony = -1, bendRange = -1;
    float value = 0.0f;
    const char* name = nullptr;  // points into the atom; null if absent
    uint32_t nameLength = 0;
    const uint8_t* pitches = nullptr;  // points into the atom: 256 bytes; null if absent
};

// Reads an object atom of at most `size` bytes (body included); false if it
// is no object or its sizes run past `size`. Any thread, no allocation.
bool read(const Urids& u, const LV2_Atom* atom, uint32_t size, Message& out);

// Writers into a forge; each returns false when the forge ran out of room.
bool writeHello(LV2_Atom_Forge& forge, const Urids& u);
bool writeNote(LV2_Atom_Forge& forge, const Urids& u, int32_t key, int32_t velocity);
bool writeProgram(LV2_Atom_Forge& forge, const Urids& u, int32_t number);
bool writeValue(LV2_Atom_Forge& forge, const Urids& u, int32_t index, float value);
bool writeSettings(LV2_Atom_Forge& forge, const Urids& u, int32_t polyphony, int32_t bendRange);
bool writeProgramName(LV2_Atom_Forge& forge, const Urids& u, int32_t number, const char* name);
// Learn, Forget and CancelLearn (index ignored), Pedal (index as number): type one of those.
bool writeIndexed(LV2_Atom_Forge& forge, const Urids& u, LV2_URID type, int32_t index);
bool writePlaying(LV2_Atom_Forge& forge, const Urids& u, bool pedalOn, int32_t learning,
                  const char* tuningName);
// pitches null: 12-TET.
bool writeTuning(LV2_Atom_Forge& forge, const Urids& u, const KeyPitches* pitches, const char* name);
// A Tuning message's pitches; false when it carries none.
bool readPitches(const Message& m, KeyPitches& pitches);
bool writeRevert(LV2_Atom_Forge& forge, const Urids& u, bool wholeBank);

}  // namespace messages
