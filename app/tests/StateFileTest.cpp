// The state file's container and the option parser, without a server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
}

TEST(StateFile, SetAsideNeverReplacesAnEarlierDamagedState) {
    apptest::TempDir temp;
    const std::string path = temp.path("state");
    const std::string asides[] = {path + ".bad", path + ".bad.2", path + ".bad.3"};
    std::string error;
    for (unsigned char n = 0; n < 3; ++n) {
        ASSERT_TRUE(apptest::writeFile(path, {n}));
        EXPECT_EQ(app::setAside(path, error), asides[n]) << error;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    for (unsigned char n = 0; n < 3; ++n)
        EXPECT_EQ(apptest::readFile(asides[n]), std::vector<unsigned char>{n});
}

// Whatever the path names, checking and reading it return at once and touch nothing.
TEST(StateFile, RefusesPathsThatAreNotRegularFilesWithoutBlocking) {
    apptest::TempDir temp;
    const std::string folder = temp.path("folder"), fifo = temp.path("fifo"), file = temp.path("file");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(apptest::writeFile(file, {1}));
    const struct {
        const char* name;
        std::string target;  // a link to it when not empty
        const char* says;    // empty: accepted
    } cases[] = {
        {"folder", "", "is a folder"},
        {"fifo", "", "is a FIFO"},
        {"to-folder", folder, "is a link to a folder"},
        {"to-fifo", fifo, "is a link to a FIFO"},
        {"to-device", "/dev/null", "is a link to a device"},
        {"file", "", ""},
        {"missing", "", ""},
    };
    for (const auto& c : cases) {
        std::string path = temp.path(c.name), error;
        if (!c.target.empty()) std::filesystem::create_symlink(c.target, path);
        const bool accepted = app::checkStatePath(path, error);
        EXPECT_EQ(accepted, c.says[0] == '\0') << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        if (!accepted) {
            EXPECT_EQ(path, temp.path(c.name));
            EXPECT_EQ(app::readStateFile(path, apptest::kPluginId).reason, "is not a regular file") << c.name;
            std::vector<unsigned char> bytes;
            EXPECT_FALSE(app::readFile(path, 100, bytes, error)) << c.name;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.dir)) ++entries;
    EXPECT_EQ(entries, 6u);  // nothing renamed, nothing written

    // A link to a regular file is followed, so that saving keeps the link.
    std::string link = temp.path("to-file"), error;
    std::filesystem::create_symlink(file, link);
    ASSERT_TRUE(app::checkStatePath(link, error));
    EXPECT_EQ(link, std::filesystem::canonical(file).string());
}

// tarvik itself, before any server is asked for: exit 2 with one line.
TEST(StateFile, TarvikRefusesAStatePathThatIsNotAFileAndTouchesNothing) {
    apptest::TempDir temp;
    const std::string folder = temp.path("Music"), fifo = temp.path("fifo");
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(apptest::writeFile(folder + "/song.mid", {1, 2, 3}));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(folder, temp.path("link"));
    setenv("JACK_DEFAULT_SERVER", ("tarvik-absent-" + std::to_string(getpid())).c_str(), 1);
    for (const std::string& path : {folder, fifo, temp.path("link"), std::string("/dev/null")}) {
        apptest::AppProcess app(temp, {"--no-gui", "--state", path});
        EXPECT_EQ(app.wait(), 2) << path;
        const std::string errors = app.errors();
        EXPECT_EQ(errors.rfind("tarvik: the state file " + path + " is ", 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
    unsetenv("JACK_DEFAULT_SERVER");
    EXPECT_EQ(apptest::readFile(folder + "/song.mid"), (std::vector<unsigned char>{1, 2, 3}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.dir))
        if (entry.path().extension() != ".err" && entry.path().extension() != ".out")
            names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Music", "fifo", "link"}));
}

TEST(StateFile, OneInstanceAStateAndItsLeftoversAreCleared) {
    apptest::TempDir temp;
    const std::string path = temp.path("state");
    {
        app::StateLock first, second, other;
        EXPECT_EQ(first.take(path), app::StateLock::Taken::held);
        EXPECT_EQ(second.take(path), app::StateLock::Taken::busy);
        EXPECT_EQ(other.take(temp.path("state-synth")), app::StateLock::Taken::held);
    }
    app::StateLock again;
    EXPECT_EQ(again.take(path), app::StateLock::Taken::held);
    EXPECT_EQ(app::StateLock().take(temp.path("missing/state")), app::StateLock::Taken::unavailable);

    const std::vector<std::string> stale{"state.tmp1", "state.tmp123456"};
    const std::vector<std::string> kept{"state",        "state.tmp",   "state.tmpx1",
                                        "state-b.tmp5", "xstate.tmp5", "state.bad"};
    for (const auto& names : {stale, kept})
        for (const std::string& name : names) ASSERT_TRUE(apptest::writeFile(temp.path(name), {1}));
    app::removeTemporaries(path);
    for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(temp.path(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(temp.path(name))) << name;
}

TEST(StateFile, DefaultPlaceFollowsXdgConfigHome) {
    setenv("HOME", "/home/player", 1);
    setenv("XDG_CONFIG_HOME", "/elsewhere", 1);
    EXPECT_EQ(app::defaultStatePath(), "/elsewhere/tarvik/state");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(app::defaultStatePath(), "/home/player/.config/tarvik/state");
    // Each JACK client name its own file; the default name keeps the plain one.
    const std::pair<const char*, const char*> names[] = {{"tarvik", "state"},
                                                         {"synth", "state-synth"},
                                                         {"bass-2", "state-bass-2"},
                                                         {"a/b c:d", "state-a_b_c_d"}};
    for (const auto& [name, file] : names)
        EXPECT_EQ(app::defaultStatePath(name), std::string("/home/player/.config/tarvik/") + file) << name;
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
