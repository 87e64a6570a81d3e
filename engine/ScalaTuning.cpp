#include "ScalaTuning.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace tuning {

namespace {

constexpr double kNote0Hz = 523.251 / 64.0;  // the pitch tables' MIDI note 0
constexpr double kUnitsPerCent = 128.0 / 100.0;
constexpr int32_t kMaxDegree = 1 << 24;  // keeps every degree sum within int64 and double

// The text's lines that are not comments, each with its line number.
class Lines {
public:
    explicit Lines(std::string_view text) : rest(text) {}

    // The next line that is not a comment, without its line ending; false at the end.
    bool next(std::string_view& line) {
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            ++number;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty() || line.front() != '!') return true;
        }
        return false;
    }
    int32_t lineNumber() const { return number; }

private:
    std::string_view rest;
    int32_t number = 0;
};

std::string_view firstWord(std::string_view line) {
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    line.remove_prefix(begin);
    return line.substr(0, line.find_first_of(" \t"));
}

bool whole(std::string_view word, int64_t& value) {
    if (word.empty()) return false;
    if (word.front() == '+') word.remove_prefix(1);  // from_chars takes no plus sign
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// A decimal number, [+-]digits[.digits][e[+-]digits], read the same in every
// locale and every standard library (some have no floating-point from_chars).
bool whole(std::string_view word, double& value) {
    size_t i = 0;
    const bool negative = i < word.size() && word[i] == '-';
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) ++i;
    uint64_t mantissa = 0;
    int64_t exponent = 0, digits = 0;
    bool point = false;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (mantissa < 100000000000000000ull) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
                if (point) --exponent;
            } else if (!point) {
                ++exponent;  // digits beyond what the mantissa holds only scale it
            }
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        int64_t power = 0;
        if (!whole(word.substr(i + 1), power) || power < -400 || power > 400) return false;
        exponent += power;
        i = word.size();
    }
    if (i != word.size()) return false;
    value = static_cast<double>(mantissa) * std::pow(10.0, static_cast<double>(exponent));
    if (negative) value = -value;
    return true;
}

std::string at(int32_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// A pitch line's value in cents: a number with a period is cents, anything
// else a ratio a/b or a whole number a.
bool pitchCents(std::string_view word, double& cents, std::string& error) {
    if (word.find('.') != std::string_view::npos) {
        if (!whole(word, cents) || !std::isfinite(cents)) {
            error = "'" + std::string(word) + "' is not a value in cents";
            return false;
        }
        return true;
    }
    const size_t slash = word.find('/');
    int64_t numerator = 0, denominator = 1;
    if (!whole(word.substr(0, slash), numerator) ||
        (slash != std::string_view::npos && !whole(word.substr(slash + 1), denominator))) {
        error = "'" + std::string(word) + "' is not a ratio or a value in cents";
        return false;
    }
    if (numerator <= 0 || denominator <= 0) {
        error = "the ratio " + std::string(word) + " is not above 0";
        return false;
    }
    cents = 1200.0 * std::log2(static_cast<double>(numerator) / static_cast<double>(denominator));
    return true;
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

Parsed<Scale> parseScale(std::string_view text) {
    Parsed<Scale> result;
    Lines lines(text);
    std::string_view line;
    if (!lines.next(line)) {
        result.error = "no description line: not a scale";
        return result;
    }
    result.value.description = std::string(line);
    int64_t count = 0;
    if (!lines.next(line) || !whole(firstWord(line), count)) {
        result.error = at(lines.lineNumber(), "the number of notes is missing");
        return result;
    }
    if (count < 1 || count > kMaxScaleNotes) {
        result.error = at(lines.lineNumber(), "a scale has 1 to " + std::to_string(kMaxScaleNotes) +
                                                  " notes, not " + std::to_string(count));
        return result;
    }
    std::vector<double>& cents = result.value.cents;
    while (static_cast<int64_t>(cents.size()) < count) {
        if (!lines.next(line)) {
            result.error = at(lines.lineNumber(), "the scale ends after " + std::to_string(cents.size()) +
                                                      " of its " + std::to_string(count) + " notes");
            return result;
        }
        double value = 0.0;
        std::string what;
        if (!pitchCents(firstWord(line), value, what)) {
            result.error = at(lines.lineNumber(), what);
            return result;
        }
        cents.push_back(value);
    }
    if (!(cents.back() > 0.0)) {
        result.error = at(lines.lineNumber(), "the last note, the period, is not above the first");
        return result;
    }
    return result;
}

Parsed<KeyboardMap> parseKeyboardMap(std::string_view text) {
    Parsed<KeyboardMap> result;
    KeyboardMap& map = result.value;
    Lines lines(text);
    std::string_view line;
    struct Field {
        int32_t* value;
        int32_t low, high;
        const char* name;
    };
    const Field head[] = {{&map.size, 0, kMaxScaleNotes, "map size"},
                          {&map.first, 0, 127, "first key"},
                          {&map.last, 0, 127, "last key"},
                          {&map.middle, 0, 127, "middle key"},
                          {&map.reference, 0, 127, "reference key"}};
    auto refuse = [&](const std::string& what) {
        result.error =
            lines.lineNumber() == 0 ? "the file is empty: not a keyboard map" : at(lines.lineNumber(), what);
        return result;
    };
    for (const Field& f : head) {
        int64_t v = 0;
        if (!lines.next(line)) return refuse(std::string("the ") + f.name + " is missing");
        if (!whole(firstWord(line), v) || v < f.low || v > f.high)
            return refuse(std::string("the ") + f.name + " is not a whole number from " +
                          std::to_string(f.low) + " to " + std::to_string(f.high));
        *f.value = static_cast<int32_t>(v);
        if (f.value == &map.last && map.first > map.last) return refuse("the first key is above the last");
    }
    if (!lines.next(line)) return refuse("the reference frequency is missing");
    if (!whole(firstWord(line), map.frequency) || !std::isfinite(map.frequency) || !(map.frequency > 0.0))
        return refuse("the reference frequency is not a number of Hz above 0");
    int64_t period = 0;
    if (!lines.next(line)) return refuse("the degree of the formal octave is missing");
    if (!whole(firstWord(line), period) || period < 0 || period > kMaxDegree)
        return refuse("the degree of the formal octave is not a whole number from 0 to " +
                      std::to_string(kMaxDegree));
    map.periodDegree = static_cast<int32_t>(period);
    // Entries a file leaves out play nothing, as 'x' does.
    map.degrees.assign(static_cast<size_t>(map.size), kUnmappedKey);
    for (int32_t i = 0; i < map.size && lines.next(line); ++i) {
        const std::string_view word = firstWord(line);
        int64_t degree = 0;
        if (word == "x" || word == "X") continue;
        if (!whole(word, degree) || degree < 0 || degree > kMaxDegree)
            return refuse("'" + std::string(word) + "' is not a scale degree or x");
        map.degrees[static_cast<size_t>(i)] = static_cast<int32_t>(degree);
    }
    return result;
}

KeyboardMap defaultKeyboardMap(const Scale& scale) {
    KeyboardMap map;
    map.reference = 60;
    map.frequency = 440.0 * std::pow(2.0, -9.0 / 12.0);
    map.periodDegree = static_cast<int32_t>(scale.cents.size());
    return map;
}

Parsed<KeyPitches> keyPitches(const Scale& scale, const KeyboardMap& map) {
    Parsed<KeyPitches> result;
    const auto notes = static_cast<int64_t>(scale.cents.size());
    if (notes == 0) {
        result.error = "the scale has no notes";
        return result;
    }
    // The degree key plays, or false for a key the map leaves out.
    auto degreeOf = [&](int32_t key, int64_t& degree) {
        const int64_t i = key - map.middle;
        if (map.size == 0) {
            degree = i;
            return true;
        }
        const int64_t repeat = floorDiv(i, map.size);
        const int32_t entry = map.degrees[static_cast<size_t>(i - repeat * map.size)];
        if (entry == kUnmappedKey) return false;
        degree = entry + repeat * map.periodDegree;
        return true;
    };
    auto centsOf = [&](int64_t degree) {
        const int64_t repeat = floorDiv(degree, notes);
        const int64_t step = degree - repeat * notes;
        return static_cast<double>(repeat) * scale.cents.back() +
               (step == 0 ? 0.0 : scale.cents[static_cast<size_t>(step - 1)]);
    };
    int64_t referenceDegree = 0;
    if (map.size < 0 || static_cast<size_t>(map.size) != map.degrees.size() || !(map.frequency > 0.0) ||
        !std::isfinite(map.frequency)) {
        result.error = "the keyboard map is inconsistent";
        return result;
    }
    if (!degreeOf(map.reference, referenceDegree)) {
        result.error = "the reference key " + std::to_string(map.reference) + " plays no scale degree";
        return result;
    }
    const double referenceUnits = 1536.0 * std::log2(map.frequency / kNote0Hz);
    const double referenceCents = centsOf(referenceDegree);
    for (int32_t key = 0; key < 128; ++key) {
        int64_t degree = 0;
        int32_t& pitch = result.value.pitch[key];
        pitch = kKeyPitchSilent;
        if (key < map.first || key > map.last || !degreeOf(key, degree)) continue;
        const double units = referenceUnits + (centsOf(degree) - referenceCents) * kUnitsPerCent;
        if (std::isnan(units)) continue;  // degrees of periods so wide they overflow
        pitch = static_cast<int32_t>(std::lround(std::clamp(units, 0.0, static_cast<double>(kMaxKeyPitch))));
    }
    return result;
}

Parsed<Tuning> tuningFromTexts(const std::string& scaleName, std::string_view scaleText,
                               const std::string& mapName, std::string_view mapText) {
    Parsed<Tuning> result;
    const Parsed<Scale> scale = parseScale(scaleText);
    if (!scale.ok()) {
        result.error = scaleName + ": " + scale.error;
        return result;
    }
    KeyboardMap map = defaultKeyboardMap(scale.value);
    if (!mapText.empty()) {
        Parsed<KeyboardMap> parsed = parseKeyboardMap(mapText);
        if (!parsed.ok()) {
            result.error = mapName + ": " + parsed.error;
            return result;
        }
        map = std::move(parsed.value);
    }
    const Parsed<KeyPitches> pitches = keyPitches(scale.value, map);
    if (!pitches.ok()) {
        result.error = (mapText.empty() ? scaleName : mapName) + ": " + pitches.error;
        return result;
    }
    result.value.pitches = pitches.value;
    const std::string& description = scale.value.description;
    const bool named = description.find_first_not_of(" \t") != std::string::npos;
    result.value.name = named ? description : scaleName;
    return result;
}

}  // namespace tuning
