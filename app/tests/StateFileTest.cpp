// The state file's container and the option parser, without a server.
#include <gtest/gtest.h>

#include <filesystem>

#include "JackFixture.h"
#include "Options.h"
#include "StateFile.h"

namespace {

using Result = app::StateLoad::Result;

TEST(StateFile, TellsAWholeStateFromForeignAndDamagedOnes) {
    const std::vector<unsigned char> chunk{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<unsigned char> good = app::encodeState(apptest::kPluginId, chunk);
    auto changed = [&](size_t at, unsigned char value) {
        std::vector<unsigned char> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::vector<unsigned char> longer = good, shorter = good;
    longer.push_back(0);
    shorter.pop_back();
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        Result result;
        const char* reason;
    } cases[] = {
        {"whole", good, Result::loaded, ""},
        {"empty", {}, Result::bad, "is not a Tarvik state file"},
        {"another format", changed(0, 'X'), Result::bad, "is not a Tarvik state file"},
        {"another version", changed(8, 2), Result::bad, "was written by another version of Tarvik"},
        {"another plug-in", changed(12, 0), Result::bad, "holds the state of another plug-in"},
        {"cut short", shorter, Result::bad, "is cut short"},
        {"header cut short", std::vector<unsigned char>(good.begin(), good.begin() + 12), Result::bad,
         "is cut short"},
        {"bytes after the chunk", longer, Result::bad, "is damaged"},
        {"a chunk byte changed", changed(app::kStateHeaderSize + 4, 99), Result::bad, "is damaged"},
    };
    for (const auto& c : cases) {
        const app::StateLoad load = app::decodeState(apptest::kPluginId, c.bytes);
        EXPECT_EQ(load.result, c.result) << c.what;
        EXPECT_EQ(load.reason, c.reason) << c.what;
        if (c.result == Result::loaded) {
            EXPECT_EQ(load.chunk, chunk);
        }
    }
}

TEST(StateFile, IsReplacedWholeAndLeavesNoTemporaryFileBehind) {
    apptest::TempDir temp;
    const std::string path = temp.path("deep/folder/state");
    std::string error;
    EXPECT_EQ(app::readStateFile(path, apptest::kPluginId).result, Result::missing);
    ASSERT_TRUE(app::writeStateFile(path, apptest::kPluginId, {1, 2, 3}, error)) << error;
    ASSERT_TRUE(app::writeStateFile(path, apptest::kPluginId, {4, 5}, error)) << error;
    const app::StateLoad load = app::readStateFile(path, apptest::kPluginId);
    EXPECT_EQ(load.chunk, (std::vector<unsigned char>{4, 5}));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path("deep/folder")))
        ++files;
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(app::setAside(path, error), path + ".bad");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(StateFile, DefaultPlaceFollowsXdgConfigHome) {
    setenv("HOME", "/home/player", 1);
    setenv("XDG_CONFIG_HOME", "/elsewhere", 1);
    EXPECT_EQ(app::defaultStatePath(), "/elsewhere/tarvik/state");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(app::defaultStatePath(), "/home/player/.config/tarvik/state");
}

TEST(Options, ParsesEveryOptionAndRefusesWhatItDoesNotKnow) {
    const app::Options o = app::parseOptions({"--program", "Lucid Dreams", "--state=/s", "--name", "synth",
                                              "--connect", "--midi-in", "a:out", "--midi-in", "b:out",
                                              "--no-gui", "--verbose", "--load=/b.fxb", "--save", "o.fxp"});
    EXPECT_EQ(o.program, "Lucid Dreams");
    EXPECT_EQ(o.statePath, "/s");
    EXPECT_EQ(o.clientName, "synth");
    EXPECT_EQ(o.loadPath, "/b.fxb");
    EXPECT_EQ(o.savePath, "o.fxp");
    EXPECT_EQ(o.midiInputs, (std::vector<std::string>{"a:out", "b:out"}));
    EXPECT_TRUE(o.connect && !o.gui && o.verbose);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--name"}, {"--name", ""}, {"--connect=yes"}, {"--bogus"}, {"stray"}})
        EXPECT_THROW(app::parseOptions(bad), app::UsageError) << bad[0];
}

}  // namespace
