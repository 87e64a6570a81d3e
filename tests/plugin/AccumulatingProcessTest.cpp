// The older accumulating process renders through a small scratch: what it
// adds must be what processReplacing writes, with notes on their frames.
#include <gtest/gtest.h>

#include <vector>

#include "TestHost.h"

namespace {

struct Stereo {
    std::vector<float> left, right;
    Stereo(size_t frames, float fill) : left(frames, fill), right(frames, fill) {}
};

// Program 3 with a chord so both channels carry sound from the first frame.
void startChord(TestHost& host) {
    host.dispatch(effSetProgram, 0, 3);
    host.sendMidi({{0x90, 48, 110, 0}, {0x90, 55, 90, 0}, {0x90, 64, 100, 0}});
}

void expectAdded(const Stereo& added, const Stereo& replaced, float prefill, size_t from) {
    ASSERT_LE(from + replaced.left.size(), added.left.size());
    for (size_t i = 0; i < replaced.left.size(); ++i) {
        ASSERT_EQ(added.left[from + i], prefill + replaced.left[i]) << "frame " << from + i;
        ASSERT_EQ(added.right[from + i], prefill + replaced.right[i]) << "frame " << from + i;
    }
}

// Blocks up to one piece long, notes anywhere in them: bit for bit.
TEST(AccumulatingProcess, BlocksUpToAPieceAddExactlyTheReplacedAudio) {
    const struct {
        size_t frames;
        VstInt32 noteAt;
    } cases[] = {{1, 0}, {300, 150}, {kAccumulatePiece - 1, 1000}, {kAccumulatePiece, kAccumulatePiece - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        TestHost replacing, accumulating;
        for (TestHost* host : {&replacing, &accumulating}) startChord(*host);
        for (int block = 0; block < 3; ++block) {
            for (TestHost* host : {&replacing, &accumulating}) host->sendMidi({{0x90, 67, 80, c.noteAt}});
            Stereo replaced(c.frames, 7.0f), added(c.frames, -0.375f);
            replacing.render(replaced.left, replaced.right);
            accumulating.render(added.left, added.right, true);
            expectAdded(added, replaced, -0.375f, 0);
        }
    }
}

// A longer block is rendered piece by piece, the pieces restarting at each
// note: it adds what replacing blocks cut at the same frames write, so every
// piece lands on its own frames and the note on its offset.
TEST(AccumulatingProcess, LongerBlocksAddEachPieceOnItsOwnFrames) {
    constexpr VstInt32 kPiece = kAccumulatePiece;
    constexpr VstInt32 kNoteAt = kPiece + 37;
    constexpr size_t kFrames = 2 * kPiece + 500;
    TestHost replacing, accumulating;
    for (TestHost* host : {&replacing, &accumulating}) startChord(*host);

    accumulating.sendMidi({{0x90, 72, 100, kNoteAt}, {0x80, 48, 0, kNoteAt}});
    Stereo added(kFrames, 0.5f);
    accumulating.render(added.left, added.right, true);

    // The same slices through processReplacing: piece | 37, notes, piece | rest.
    std::vector<Stereo> parts;
    parts.emplace_back(kPiece, 0.0f);
    replacing.render(parts.back().left, parts.back().right);
    replacing.sendMidi({{0x90, 72, 100, 37}, {0x80, 48, 0, 37}});
    parts.emplace_back(37 + kPiece, 0.0f);
    replacing.render(parts.back().left, parts.back().right);
    parts.emplace_back(kFrames - 37 - 2 * kPiece, 0.0f);
    replacing.render(parts.back().left, parts.back().right);

    size_t from = 0;
    for (const Stereo& part : parts) {
        expectAdded(added, part, 0.5f, from);
        from += part.left.size();
    }
    EXPECT_EQ(from, kFrames);
}

// A note in a later piece of a silent block starts on its own frame.
TEST(AccumulatingProcess, NotesInLaterPiecesSoundFromTheirOffset) {
    for (VstInt32 offset : {kAccumulatePiece, kAccumulatePiece + 1, 3 * kAccumulatePiece - 1}) {
        TestHost host;
        host.sendMidi({{0x90, 60, 100, offset}});
        Stereo added(3 * kAccumulatePiece, 0.25f);
        host.render(added.left, added.right, true);
        int first = -1;
        for (int i = 0; i < 3 * kAccumulatePiece && first < 0; ++i)
            if (added.left[static_cast<size_t>(i)] != 0.25f || added.right[static_cast<size_t>(i)] != 0.25f)
                first = i;
        EXPECT_EQ(first, offset);
    }
}

}  // namespace
