// The factory bank's rows (FactoryBank.inc) as the records the engine copies.
#include "FactoryBank.h"

namespace {

const ProgramRecord kFactoryBank[kNumPrograms] = {
#include "FactoryBank.inc"
};

}  // namespace

const ProgramRecord* factoryBank() { return kFactoryBank; }
