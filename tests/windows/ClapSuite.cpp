#include "ClapSuite.h"

#include <cstring>
#include <memory>

#include "ClapInstance.h"
#include "RenderSuite.h"

namespace {

// A fresh instance for each segment, as the VST 2.4 suite makes one.
class ClapPlayer final : public SuitePlayer {
public:
    explicit ClapPlayer(const std::string& path) : path(path), events(256) {}
    bool begin(int program, float rate, int32_t blockSize) override {
        clap = std::make_unique<hostkit::ClapInstance>();
        if (!clap->load(path).empty()) return false;
        clap_param_info_t info{};
        for (uint32_t i = 0; clap->paramInfo(i, info); ++i) {
            if (std::strcmp(info.name, "Program") != 0) continue;
            hostkit::ClapEventList choice(1);
            choice.addParamValue(0, info.id, program);
            clap->flush(choice);
        }
        return clap->activate(rate, 1, static_cast<uint32_t>(blockSize)) && clap->startProcessing();
    }
    void block(const std::vector<MidiMessage>& midi, float* left, float* right, int32_t frames) override {
        events.clear();
        for (const MidiMessage& m : midi)
            events.addMidi(static_cast<uint32_t>(m.frame), m.status, m.data1, m.data2);
        float* outputs[2] = {left, right};
        clap->process(outputs, 2, static_cast<uint32_t>(frames), events);
    }
    void end() override { clap.reset(); }

private:
    std::string path;
    hostkit::ClapEventList events;
    std::unique_ptr<hostkit::ClapInstance> clap;
};

}  // namespace

std::string writeClapRenderSuite(const std::string& clapPath, const std::string& path) {
    ClapPlayer player(clapPath);
    return writeRenderSuite(player, path);
}
