// Blocks of the engine on their own, set up at a rate with the shared tables
// as the engine sets up its own, for the tests that drive one block.
#pragma once

#include "Chorus.h"
#include "FilterStage.h"
#include "ModulationGenerator.h"
#include "Tables.h"

namespace blocks {

// Phase step per Hz at `rate`, 2^32 a cycle, as the engine forms it.
inline float phasePerHz(double rate) { return static_cast<float>(4294967296.0 / rate); }

inline void setUp(Chorus& chorus, double rate) {
    chorus.setSampleRate(static_cast<float>(rate));
    chorus.setTriangle(sharedTables().triangle);
    chorus.reset();
}

inline void setUp(ModulationGenerator& generator, double rate) {
    generator.setPhasePerHz(phasePerHz(rate));
    generator.setSine(sharedTables().sine);
}

inline void setUp(FilterStage& filter, double rate) {
    filter.setSampleRate(rate);
    filter.setTables(sharedTables().cutoff, sharedTables().keyTrack);
    filter.reset();
}

}  // namespace blocks
