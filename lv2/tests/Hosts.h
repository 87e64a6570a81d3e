// The two hosts the LV2 tests compare: a lilv host of the installed bundle,
// and a minimal VST host of the plug-in binary. Both play the same script:
// blocks of MIDI events at frame offsets and parameter changes at block starts.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EventList.h"
#include "Messages.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"

struct MidiAt {
    int32_t frame;
    std::vector<uint8_t> bytes;
};

struct ScriptBlock {
    std::vector<std::pair<int, float>> parameters;  // set before the block, in this order
    std::vector<MidiAt> midi;
};

struct Stereo {
    std::vector<float> left, right;
    void append(const float* l, const float* r, size_t n) {
        left.insert(left.end(), l, l + n);
        right.insert(right.end(), r, r + n);
    }
};

// Thread-safe URI <-> URID table for the lilv host.
class UridTable {
public:
    UridTable();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID id);
    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

// The lilv world with the bundle of the given folder (trailing slash) loaded.
class Lv2World {
public:
    explicit Lv2World(const std::string& bundleDir);
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridTable urids;
};

// A message the plug-in wrote on its notify port, copied out of the port.
struct Received {
    messages::Message m;
    std::string name;
};

class Lv2Host {
public:
    static constexpr uint32_t kAtomCapacity = 65536;

    // withMap false: the host offers no urid:map (instance() is then null).
    Lv2Host(Lv2World& world, double rate, uint32_t blockSize, bool withMap = true);
    ~Lv2Host();
    Lv2Host(const Lv2Host&) = delete;
    Lv2Host& operator=(const Lv2Host&) = delete;

    LilvInstance* instance() const { return lilv; }
    float& control(int index) { return controls.at(static_cast<size_t>(index)); }
    int portIndex(const std::string& symbol) const;

    // One block: the script's parameters as port values, its MIDI (plus any
    // raw extra events) as the atom sequence.
    void runBlock(const ScriptBlock& block, uint32_t frames, Stereo& out);
    // The atom input as given (a test's own bytes), then one block;
    // misaligned: at an address 4 bytes off an 8-byte boundary, as some hosts hand it.
    void runRaw(const std::vector<uint8_t>& sequence, uint32_t frames, Stereo& out, bool misaligned = false);
    Stereo play(const std::vector<ScriptBlock>& script, uint32_t frames);

    // The messages of the blocks run since the last call.
    std::vector<Received> takeNotifications();

    LilvState* saveState();
    void restoreState(const LilvState* state);

    Lv2World& world;
    std::vector<std::string> logged;  // the lines the plug-in wrote through log:log

private:
    void runPrepared(uint32_t frames, Stereo& out);

    LilvInstance* lilv = nullptr;
    LV2_Log_Log log{};
    std::vector<float> controls;
    std::vector<uint64_t> atomBuffer;  // 8-byte aligned
    std::vector<uint64_t> notifyBuffer;
    std::vector<Received> received;
    LV2_Worker_Schedule schedule{};
    std::vector<std::vector<uint8_t>> jobs;  // scheduled in the last block
    messages::Urids msg;
    std::vector<float> left, right;
    int32_t blockLength;
    std::vector<LV2_Options_Option> options;
};

// The VST build, loaded from its binary through the host kit.
class VstHost {
public:
    VstHost(const std::string& path, float rate, int32_t blockSize);

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return instance.dispatch(opcode, index, value, ptr, opt);
    }
    void runBlock(const ScriptBlock& block, uint32_t frames, Stereo& out);
    Stereo play(const std::vector<ScriptBlock>& script, uint32_t frames);

private:
    hostkit::PluginLibrary library;  // outlives the instance
    hostkit::PluginInstance instance;
    hostkit::EventList events{4096};
    std::vector<float> left, right;
};

// One message as its writer forges it: the whole atom, header included;
// empty when it did not fit.
std::vector<uint8_t> messageAtom(UridTable& urids, const std::function<bool(LV2_Atom_Forge&)>& write);

// A script's MIDI as an atom sequence, as a host writes it.
std::vector<uint8_t> sequenceOf(UridTable& urids, const std::vector<MidiAt>& midi);

// First frame where two renders differ, or -1 when they are equal bit for bit.
long firstDifference(const Stereo& a, const Stereo& b);
double peakOf(const Stereo& s);
