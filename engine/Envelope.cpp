// The global filter envelope EG3: same stage machine as EG1/EG2, but its
// output is the level after the step and its release is linear.
#include "Tarvik850.h"

#include "Envelope.h"

namespace {

EnvelopeState loadEg3(const Tarvik850& e) { return {e.eg3Level, e.eg3Rate, e.eg3Target, e.eg3Stage, e.eg3Phase}; }

void storeEg3(Tarvik850& e, const EnvelopeState& eg) {
    e.eg3Level = eg.level;
    e.eg3Rate = eg.rate;
    e.eg3Target = eg.target;
    e.eg3Stage = eg.stage;
    e.eg3Phase = eg.phase;
}

}  // namespace

// The filter stage steps EG3 itself (filterEnvelopeStep) with the state in locals.
float Tarvik850::eg3Step() {
    EnvelopeState eg = loadEg3(*this);
    filterEnvelopeStep(eg, eg3);
    storeEg3(*this, eg);
    return eg3Level;
}

void Tarvik850::eg3Start() {
    EnvelopeState eg = loadEg3(*this);
    envelopeStart(eg, eg3);
    storeEg3(*this, eg);
}
