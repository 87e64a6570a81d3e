// The module's one instrument instance, shared by its export files. Created
// by tarvik_create; null before. The module runs on one thread (the audio
// worklet's, or the page's for the panel's instance), so every call is made
// between two quanta.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Instrument.h"

#define TARVIK_EXPORT(name) extern "C" __attribute__((export_name(name)))

Instrument* webInstrument();

// Bytes the page hands the module (a state, a preset file): what the
// module's fixed buffer takes. Far beyond a bank file (31 kB).
constexpr size_t kFileCapacity = 256 * 1024;
uint8_t* webFileBuffer();
