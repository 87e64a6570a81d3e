// A gtest fixture: one engine at 44100 Hz with the plain patch.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "EngineHarness.h"

struct EngineTest : ::testing::Test {
    std::unique_ptr<Tarvik850> owned = std::make_unique<Tarvik850>(nullptr);  // large: on the heap
    Tarvik850& engine = *owned;
    void SetUp() override { harness::prepare(engine); }
};
