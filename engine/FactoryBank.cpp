#include "FactoryBank.h"

namespace {

const ProgramRecord kFactoryBank[kNumPrograms] = {
#include "FactoryBank.inc"
};

}  // namespace

const ProgramRecord* factoryBank() { return kFactoryBank; }
