// What a player sets besides the bank: learned controllers, the sustain
// pedal option and the tuning. Stored after the state chunk's records as an
// extension a reader of the plain layout passes over; with every setting at
// its default nothing is stored, and the chunk keeps its plain bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KeyPitches.h"
#include "ParameterTable.h"
#include "StateChunk.h"

constexpr int32_t kTuningNameSize = 64;  // bytes of a tuning's name, terminator included
constexpr int32_t kExtensionHeaderSize = 12;
constexpr int32_t kExtensionSize = kExtensionHeaderSize + 4 + kMidiControllers + 2 * 128 + kTuningNameSize;

struct PlayingSettings {
    // The host parameter each controller was taught, or kNoController.
    int8_t learned[kMidiControllers];
    bool pedalIgnored = false;
    bool tuned = false;  // false: 12-TET at A 440, pitches and name unused
    KeyPitches pitches{};
    char tuningName[kTuningNameSize] = {};

    PlayingSettings();
    bool atDefaults() const;
};

// Controllers that carry bank select, the pedal, channel mode messages and
// the RPN/NRPN protocol are never taught to a parameter.
bool learnableController(int32_t controller);

// The extension into out (room for kExtensionSize bytes) when a setting
// differs from its default; the bytes written, 0 at the defaults.
size_t writeExtension(uint8_t* out, const PlayingSettings& settings);
// The extension of size bytes after the records, into settings. Bytes that
// are no extension (none, too few, another mark) give the defaults; entries
// out of range (an unlearnable controller, a parameter beyond 0..58, a pitch
// beyond the engine's) are dropped or clamped one by one.
void readExtension(const uint8_t* data, size_t size, PlayingSettings& settings);

// Whether size bytes are one whole extension, of this version or a later one.
bool isExtension(const uint8_t* data, size_t size);

// The same on a whole state: the extension follows the records of the
// current layout; the older layout has none.
void readStateExtension(const uint8_t* state, size_t size, PlayingSettings& settings);
// A whole state of the current layout keeps its header and records and gets
// settings' extension in place of the one it had; false (and state
// untouched) for a state of the older layout or one cut short.
bool replaceStateExtension(std::vector<uint8_t>& state, const PlayingSettings& settings);
