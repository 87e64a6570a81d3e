#include "Messages.h"

#include <lv2/atom/util.h>

#include <cstring>
#include <string>

namespace messages {

void Urids::map(LV2_URID_Map* m) {
    auto id = [m](const char* name) {
        return m->map(m->handle, (std::string("urn:morvath-audio:tarvik#") + name).c_str());
    };
    hello = id("Hello");
    note = id("Note");
    program = id("Program");
    value = id("Value");
    settings = id("Settings");
    programName = id("ProgramName");
    learn = id("Learn");
    forget = id("Forget");
    cancelLearn = id("CancelLearn");
    pedal = id("Pedal");
    playing = id("Playing");
    tuning = id("Tuning");
    pitches = id("pitches");
    revert = id("Revert");
    key = id("key");
    velocity = id("velocity");
    number = id("number");
    index = id("index");
    valueKey = id("value");
    polyphony = id("polyphony");
    bendRange = id("bendRange");
    name = id("name");
    atomObject = m->map(m->handle, LV2_ATOM__Object);
    atomBlank = m->map(m->handle, LV2_ATOM__Blank);
    atomInt = m->map(m->handle, LV2_ATOM__Int);
    atomFloat = m->map(m->handle, LV2_ATOM__Float);
    atomString = m->map(m->handle, LV2_ATOM__String);
    atomChunk = m->map(m->handle, LV2_ATOM__Chunk);
    atomEventTransfer = m->map(m->handle, LV2_ATOM__eventTransfer);
}

bool read(const Urids& u, const LV2_Atom* atom, uint32_t size, Message& out) {
    if (size < sizeof(LV2_Atom_Object) || atom->size > size - sizeof(LV2_Atom)) return false;
    if (atom->type != u.atomObject && atom->type != u.atomBlank) return false;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    out = Message{};
    out.type = object->body.otype;
    const auto* base = reinterpret_cast<const uint8_t*>(&object->body);
    const uint32_t total = object->atom.size;
    uint32_t at = sizeof(LV2_Atom_Object_Body);
    while (at + sizeof(LV2_Atom_Property_Body) <= total) {
        const auto* p = reinterpret_cast<const LV2_Atom_Property_Body*>(base + at);
        if (p->value.size > total - at - sizeof(LV2_Atom_Property_Body)) return false;
        const void* body = p + 1;
        int32_t i = 0;
        const bool isInt = p->value.type == u.atomInt && p->value.size == sizeof(int32_t);
        if (isInt) std::memcpy(&i, body, sizeof i);
        if (isInt && p->key == u.key) out.key = i;
        if (isInt && p->key == u.velocity) out.velocity = i;
        if (isInt && p->key == u.number) out.number = i;
        if (isInt && p->key == u.index) out.index = i;
        if (isInt && p->key == u.polyphony) out.polyphony = i;
        if (isInt && p->key == u.bendRange) out.bendRange = i;
        if (p->key == u.valueKey && p->value.type == u.atomFloat && p->value.size == sizeof(float))
            std::memcpy(&out.value, body, sizeof(float));
        if (p->key == u.name && p->value.type == u.atomString && p->value.size > 0) {
            out.name = static_cast<const char*>(body);
            out.nameLength = static_cast<uint32_t>(strnlen(out.name, p->value.size));
        }
        if (p->key == u.pitches && p->value.type == u.atomChunk && p->value.size == 2 * 128)
            out.pitches = static_cast<const uint8_t*>(body);
        at += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Property_Body)) + p->value.size);
    }
    return true;
}

namespace {

// Object writes as a unit: a message is written whole or reported as not fitting.
template <typename Body>
bool writeObject(LV2_Atom_Forge& forge, LV2_URID type, Body body) {
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_object(&forge, &frame, 0, type)) return false;
    const bool ok = body();
    lv2_atom_forge_pop(&forge, &frame);
    return ok;
}

bool intProperty(LV2_Atom_Forge& forge, LV2_URID key, int32_t v) {
    return lv2_atom_forge_key(&forge, key) && lv2_atom_forge_int(&forge, v);
}

}  // namespace

bool writeHello(LV2_Atom_Forge& forge, const Urids& u) {
    return writeObject(forge, u.hello, [] { return true; });
}

bool writeNote(LV2_Atom_Forge& forge, const Urids& u, int32_t key, int32_t velocity) {
    return writeObject(forge, u.note, [&] {
        return intProperty(forge, u.key, key) && intProperty(forge, u.velocity, velocity);
    });
}

bool writeProgram(LV2_Atom_Forge& forge, const Urids& u, int32_t number) {
    return writeObject(forge, u.program, [&] { return intProperty(forge, u.number, number); });
}

bool writeValue(LV2_Atom_Forge& forge, const Urids& u, int32_t index, float value) {
    return writeObject(forge, u.value, [&] {
        return intProperty(forge, u.index, index) && lv2_atom_forge_key(&forge, u.valueKey) &&
               lv2_atom_forge_float(&forge, value);
    });
}

bool writeSettings(LV2_Atom_Forge& forge, const Urids& u, int32_t polyphony, int32_t bendRange) {
    return writeObject(forge, u.settings, [&] {
        return intProperty(forge, u.polyphony, polyphony) && intProperty(forge, u.bendRange, bendRange);
    });
}

bool writeProgramName(LV2_Atom_Forge& forge, const Urids& u, int32_t number, const char* name) {
    return writeObject(forge, u.programName, [&] {
        return intProperty(forge, u.number, number) && lv2_atom_forge_key(&forge, u.name) &&
               lv2_atom_forge_string(&forge, name, static_cast<uint32_t>(std::strlen(name)));
    });
}

bool writeIndexed(LV2_Atom_Forge& forge, const Urids& u, LV2_URID type, int32_t index) {
    return writeObject(forge, type,
                       [&] { return intProperty(forge, type == u.pedal ? u.number : u.index, index); });
}

bool writePlaying(LV2_Atom_Forge& forge, const Urids& u, bool pedalOn, int32_t learning,
                  const char* tuningName) {
    return writeObject(forge, u.playing, [&] {
        return intProperty(forge, u.number, pedalOn ? 1 : 0) && intProperty(forge, u.index, learning) &&
               lv2_atom_forge_key(&forge, u.name) &&
               lv2_atom_forge_string(&forge, tuningName, static_cast<uint32_t>(std::strlen(tuningName)));
    });
}

bool writeTuning(LV2_Atom_Forge& forge, const Urids& u, const KeyPitches* pitches, const char* name) {
    return writeObject(forge, u.tuning, [&] {
        if (pitches == nullptr) return true;
        uint8_t bytes[2 * 128];
        for (int key = 0; key < 128; ++key) {
            const auto v = static_cast<uint16_t>(pitches->pitch[key]);
            bytes[2 * key] = static_cast<uint8_t>(v);
            bytes[2 * key + 1] = static_cast<uint8_t>(v >> 8);
        }
        return lv2_atom_forge_key(&forge, u.pitches) &&
               lv2_atom_forge_atom(&forge, sizeof bytes, u.atomChunk) &&
               lv2_atom_forge_write(&forge, bytes, sizeof bytes) && lv2_atom_forge_key(&forge, u.name) &&
               lv2_atom_forge_string(&forge, name, static_cast<uint32_t>(std::strlen(name)));
    });
}

bool readPitches(const Message& m, KeyPitches& pitches) {
    if (m.pitches == nullptr) return false;
    for (int key = 0; key < 128; ++key)
        pitches.pitch[key] =
            static_cast<int16_t>(static_cast<uint16_t>(m.pitches[2 * key] | m.pitches[2 * key + 1] << 8));
    return true;
}

bool writeRevert(LV2_Atom_Forge& forge, const Urids& u, bool wholeBank) {
    return writeObject(forge, u.revert, [&] { return intProperty(forge, u.number, wholeBank ? 1 : 0); });
}

}  // namespace messages
