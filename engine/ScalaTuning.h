// Scala scales (.scl) and keyboard mappings (.kbm) read from their text, and
// the pitch of every key they give. Main thread: parsing allocates. The
// readers take text, not files: the tools and faces read the files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KeyPitches.h"

namespace tuning {

// A scale: its description and its degrees in cents above the first
// (implicit 0), the last being the period the scale repeats at.
struct Scale {
    std::string description;
    std::vector<double> cents;
};

// Which key plays which degree, and which key sounds at which frequency.
struct KeyboardMap {
    int32_t size = 0;               // entries of one repeat of the map; 0 maps key n to degree n - middle
    int32_t first = 0, last = 127;  // keys outside play nothing
    int32_t middle = 60;            // the key of the map's first entry
    int32_t reference = 69;         // the key tuned to `frequency`
    double frequency = 440.0;       // Hz
    int32_t periodDegree = 0;       // degree one repeat of the map moves by
    std::vector<int32_t> degrees;   // size entries; kUnmappedKey for 'x'
};

constexpr int32_t kUnmappedKey = -1;
constexpr int32_t kMaxScaleNotes = 65536;  // more is refused: no real scale comes near it

// Either value or error ("line N: what is wrong", one line).
template <typename T>
struct Parsed {
    T value{};
    std::string error;
    bool ok() const { return error.empty(); }
};

Parsed<Scale> parseScale(std::string_view text);
Parsed<KeyboardMap> parseKeyboardMap(std::string_view text);

// The map used without a .kbm file: degree 0 on key 60, which sounds at
// middle C of 12-TET at A 440, every key mapped; the period is the scale's.
KeyboardMap defaultKeyboardMap(const Scale& scale);

// The pitch of every key, in engine pitch units rounded to the nearest and
// kept within what the engine plays. Refused (error set) when the map's
// reference key plays no degree.
Parsed<KeyPitches> keyPitches(const Scale& scale, const KeyboardMap& map);

// A scale file's text and, when mapText is not empty, a keyboard map's, as
// the pitch of every key and a name to show (the scale's description, else
// scaleName). Errors start with the name of the file at fault.
struct Tuning {
    KeyPitches pitches{};
    std::string name;
};
Parsed<Tuning> tuningFromTexts(const std::string& scaleName, std::string_view scaleText,
                               const std::string& mapName, std::string_view mapText);

}  // namespace tuning
