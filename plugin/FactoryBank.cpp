#include "FactoryBank.h"

const ProgramRecord* factoryBank() {
    static const ProgramRecord bank[kNumPrograms] = {};
    return bank;
}
