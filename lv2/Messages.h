// The messages between the plug-in and its panel: atom objects on the events
// input (panel to plug-in) and on the notify output (plug-in to panel).
//   Hello                         panel opened: send everything it shows
//   Note {key, velocity}          a note played (velocity 0: released); both ways
//   Program {number}              a program chosen (panel) or taken (plug-in)
//   Value {index, value}          a store value: wheel 64, polyphony 65, bend
//                                 range 66 from the panel; any from the plug-in
//   Settings {polyphony, bendRange}  the engine's voices and semitones
//   ProgramName {number, name}    a program's name
//   Revert {number}               from the panel: the factory's sound back over
//                                 the current program (0) or the bank (1)
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <cstdint>

namespace messages {

struct Urids {
    LV2_URID hello, note, program, value, settings, programName, revert;
    LV2_URID key, velocity, number, index, valueKey, polyphony, bendRange, name;
    LV2_URID atomObject, atomBlank, atomInt, atomFloat, atomString, atomEventTransfer;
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
bool writeRevert(LV2_Atom_Forge& forge, const Urids& u, bool wholeBank);

}  // namespace messages
