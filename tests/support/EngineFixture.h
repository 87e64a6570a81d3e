// A gtest fixture: one engine at 44100 Hz with the plain patch.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "EngineHarness.h"

struct EngineTest : ::testing::Test {
    std::unique_ptr<SynthEngine> owned = std::make_unique<SynthEngine>(nullptr);  // large: on the heap
    SynthEngine& engine = *owned;
    void SetUp() override { harness::prepare(engine); }
};
