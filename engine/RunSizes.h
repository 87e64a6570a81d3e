// The frame counts the render works in, from the longest to the shortest.
// Any thread (constants only).
#pragma once

// Frames one direct call of a block's pass may take (the filter stage, the
// chorus); render itself never hands a block more than a slice.
constexpr int kMaxSlice = 32768;

// A slice: render cuts every call at the lines of this grid, counted from the
// engine's first frame. Some decisions are taken once a slice (the filter
// envelope's release once every key is up, a released voice's end, the
// engine going idle, the modulation generator's restart); cut at fixed lines
// they fall on the same frames for every host block size that is a multiple
// of this, and a 256-frame block is one slice. The chorus works a slice at
// once and forms its reads a slice ahead.
constexpr int kDecisionGrid = 256;

// A run: the voice pass, the envelope passes and the filter stage take a
// slice this many frames at a time, their per-frame scratch (modulation,
// gains of 20 voices, cutoff rows, noisy inputs) on the stack.
constexpr int kSliceRun = 128;
