// The factory bank's rows (FactoryBank.inc) as the records the engine copies.
#include "FactoryBank.h"

#include <array>
#include <cstddef>

namespace {

// One program of the bank as FactoryBank.inc writes it: its name and exactly
// one value for each host parameter, in parameter order; a row with fewer or
// more values, or a longer name, does not compile.
struct BankRow {
    template <size_t NameSize, size_t ValueCount>
    constexpr BankRow(const char (&name)[NameSize], const float (&values)[ValueCount]) : record{} {
        static_assert(NameSize <= kProgramNameSize, "a program name holds at most 31 characters");
        static_assert(ValueCount == kHostParamCount, "a bank row holds one value for each host parameter");
        for (size_t i = 0; i < NameSize; ++i) record.name[i] = name[i];
        for (size_t i = 0; i < ValueCount; ++i) record.values[i] = values[i];
    }
    ProgramRecord record;
};

constexpr BankRow kRows[] = {
#include "FactoryBank.inc"
};
static_assert(std::size(kRows) == kNumPrograms, "the bank holds 96 programs");

constexpr std::array<ProgramRecord, kNumPrograms> makeBank() {
    std::array<ProgramRecord, kNumPrograms> bank{};
    for (int p = 0; p < kNumPrograms; ++p) bank[static_cast<size_t>(p)] = kRows[p].record;
    return bank;
}

constexpr std::array<ProgramRecord, kNumPrograms> kFactoryBank = makeBank();

}  // namespace

const ProgramRecord* factoryBank() { return kFactoryBank.data(); }
