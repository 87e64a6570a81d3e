// The command ring that carries UI calls to the engine owner: records keep
// their bytes and order across the buffer's end, and the largest record, a
// whole-bank load, fits twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Commands.h"
#include "Handover.h"

namespace {

constexpr uint32_t kBankLoadBytes = sizeof(LoadChunkCmd) + sizeof(ProgramRecord) * kNumPrograms;

std::vector<uint8_t> pattern(uint32_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(bytes);
    for (uint32_t i = 0; i < bytes; ++i) v[i] = static_cast<uint8_t>(seed * 31u + i * 7u);
    return v;
}

// Pops the next record, checking its kind and payload.
void expectNext(CommandRing& ring, uint32_t kind, const std::vector<uint8_t>& payload) {
    CommandRing::Header h{};
    ASSERT_TRUE(ring.peek(h));
    EXPECT_EQ(h.kind, kind);
    ASSERT_EQ(h.bytes, payload.size());
    std::vector<uint8_t> got(h.bytes);
    ring.read(0, got.data(), h.bytes);
    EXPECT_EQ(got, payload);
    ring.pop(h);
}

TEST(HandoverRing, RecordsKeepBytesAndOrderAcrossTheEnd) {
    auto ring = std::make_unique<CommandRing>();
    // Sizes that land the records at every kind of split over many laps.
    const uint32_t sizes[] = {0, 1, 12, 333, 4095, kBankLoadBytes};
    uint32_t pushed = 0, popped = 0, bytes = 0;
    std::vector<std::vector<uint8_t>> waiting;
    while (bytes < 6 * CommandRing::kCapacity) {
        const uint32_t n = sizes[pushed % 6];
        std::vector<uint8_t> payload = pattern(n, pushed);
        // Two-part records, as the bank load is pushed.
        const uint32_t firstBytes = n / 3;
        if (ring->push(pushed, payload.data(), firstBytes, payload.data() + firstBytes, n - firstBytes)) {
            waiting.push_back(payload);
            ++pushed;
            bytes += n;
        } else {
            ASSERT_FALSE(waiting.empty()) << "an empty ring refused a record";
            expectNext(*ring, popped, waiting.front());
            waiting.erase(waiting.begin());
            ++popped;
        }
    }
    for (const auto& payload : waiting) expectNext(*ring, popped++, payload);
    CommandRing::Header h{};
    EXPECT_FALSE(ring->peek(h));
}

TEST(HandoverRing, TwoWholeBankLoadsFit) {
    auto ring = std::make_unique<CommandRing>();
    const std::vector<uint8_t> bank = pattern(kBankLoadBytes, 5);
    // Start off the buffer's beginning so one load wraps.
    const std::vector<uint8_t> small = pattern(100, 1);
    ASSERT_TRUE(ring->push(kCmdNote, small.data(), 100));
    expectNext(*ring, kCmdNote, small);
    EXPECT_TRUE(ring->push(kCmdLoadChunk, bank.data(), kBankLoadBytes));
    EXPECT_TRUE(ring->push(kCmdLoadChunk, bank.data(), kBankLoadBytes));
    // Full for a third until the owner takes one out.
    EXPECT_FALSE(ring->push(kCmdLoadChunk, bank.data(), kBankLoadBytes));
    expectNext(*ring, kCmdLoadChunk, bank);
    EXPECT_TRUE(ring->push(kCmdLoadChunk, bank.data(), kBankLoadBytes));
    expectNext(*ring, kCmdLoadChunk, bank);
    expectNext(*ring, kCmdLoadChunk, bank);
}

}  // namespace
