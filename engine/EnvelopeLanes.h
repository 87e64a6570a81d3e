// The per-lane state of the side-by-side stage passes (EnvelopePasses.cpp and
// EnvelopePassesAvx2.cpp). Audio thread only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Envelope.h"

// The per-lane values the side-by-side stage passes load into vectors:
// level, the signed rate, the signed target and the sign that turns a
// falling lane's level around. Unused lanes rise toward a target they never
// reach.
template <int kLanes>
struct StageLanes {
    StageLanes(EnvelopeState* const* envelopes, const EnvelopeSettings* const* envelopeSettings,
               int32_t count)
        : egs(envelopes), settings(envelopeSettings), lanes(count) {
        std::fill_n(bounds, kLanes, 1000.0f);
        for (int32_t k = 0; k < lanes; ++k) {
            levels[k] = egs[k]->level;
            load(k);
        }
    }
    void load(int32_t k) {
        const EnvelopeState& eg = *egs[k];
        const bool rising = eg.phase == Rising;
        steps[k] = rising ? eg.rate : -eg.rate;
        bounds[k] = rising ? eg.target : -eg.target;
        signs[k] = rising ? 0.0f : -0.0f;
    }
    // The lanes in `mask` crossed their targets at levels[]: their next stages.
    void cross(int mask) {
        for (int32_t k = 0; k < lanes; ++k) {
            if ((mask & (1 << k)) == 0) continue;
            egs[k]->level = levels[k];
            envelopeNextStage(*egs[k], *settings[k]);
            load(k);
        }
    }
    void storeLevels() const {
        for (int32_t k = 0; k < lanes; ++k) egs[k]->level = levels[k];
    }

    alignas(32) float levels[kLanes] = {};
    alignas(32) float steps[kLanes] = {};
    alignas(32) float bounds[kLanes];
    alignas(32) float signs[kLanes] = {};
    EnvelopeState* const* egs;
    const EnvelopeSettings* const* settings;
    const int32_t lanes;
};
