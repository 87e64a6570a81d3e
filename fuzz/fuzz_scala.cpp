// Arbitrary text as a Scala scale and, after the first NUL byte, a keyboard
// map. A refusal must be one line; a scale and map that are read must give
// every key a pitch the engine plays, or silence.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ScalaTuning.h"

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

template <typename T>
bool read(const tuning::Parsed<T>& parsed) {
    if (parsed.ok()) return true;
    if (parsed.error.find('\n') != std::string::npos) finding("a refusal that is not one line");
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\0');
    const auto scale = tuning::parseScale(text.substr(0, split));
    if (!read(scale)) return 0;
    if (scale.value.cents.empty() || !(scale.value.cents.back() > 0.0)) finding("a scale without a period");
    tuning::KeyboardMap map = tuning::defaultKeyboardMap(scale.value);
    if (split != std::string_view::npos) {
        const auto parsed = tuning::parseKeyboardMap(text.substr(split + 1));
        if (!read(parsed)) return 0;
        map = parsed.value;
    }
    const auto pitches = tuning::keyPitches(scale.value, map);
    if (!read(pitches)) return 0;
    for (int32_t p : pitches.value.pitch)
        if (p != kKeyPitchSilent && (p < 0 || p > kMaxKeyPitch))
            finding("a key pitch the engine cannot play");
    return 0;
}
