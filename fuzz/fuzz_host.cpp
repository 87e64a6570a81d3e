// A misbehaving host: the input is a script of host calls made through the
// AEffect alone. Events of any type, size, offset and bytes; blocks of up to
// 70000 frames through both audio calls; parameters with any index and value
// (NaN, infinities, huge, negative); program calls with any index and name;
// chunks saved, damaged and loaded; sample rates across 1000..400000 Hz and
// non-numbers, which must be ignored. Every block must come out finite.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FuzzHost.h"

namespace {

constexpr int kMaxCalls = 96;
constexpr VstInt32 kMaxBlock = 70000;
constexpr int64_t kFrameBudget = 400000;  // per input, to keep runs fast
constexpr int kMaxEvents = 96;

// The system-exclusive event record (type 6), which the plug-in must skip.
struct SysexEvent {
    VstInt32 type, byteSize, deltaFrames, flags, dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

float anyValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return std::numeric_limits<float>::max();
        case 4: return -in.ConsumeFloatingPoint<float>();
        case 5: {
            const uint32_t bits = in.ConsumeIntegral<uint32_t>();
            float v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        case 6: return in.ConsumeFloatingPointInRange<float>(-4.0f, 4.0f);
        default: return in.ConsumeProbability<float>();
    }
}

VstInt32 anyIndex(FuzzedDataProvider& in, VstInt32 usual) {
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange<VstInt32>(-2, usual + 2);
    return in.ConsumeIntegral<VstInt32>();
}

float anyRate(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -in.ConsumeFloatingPointInRange<float>(0.0f, 400000.0f);
        case 3: return 0.0f;
        default: return in.ConsumeFloatingPointInRange<float>(1000.0f, 400000.0f);
    }
}

// Events laid out as a host lays them out, each in its own allocation.
class EventList {
public:
    void build(FuzzedDataProvider& in, VstInt32 blockHint) {
        const int count = in.ConsumeIntegralInRange<int>(0, kMaxEvents);
        events = hostkit::EventList(static_cast<size_t>(count));
        sysex.assign(static_cast<size_t>(count), SysexEvent{});
        dump = in.ConsumeBytes<char>(16);
        dump.resize(16);
        for (int i = 0; i < count; ++i) {
            const int kind = in.ConsumeIntegralInRange<int>(0, 9);
            VstInt32 delta = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstInt32>(0, blockHint)
                                              : in.ConsumeIntegral<VstInt32>();
            if (kind == 9) {
                events.addPointer(nullptr);
                continue;
            }
            if (kind == 8) {
                SysexEvent& s = sysex[static_cast<size_t>(i)];
                s.type = kVstSysExType;
                s.byteSize = in.ConsumeIntegral<VstInt32>();
                s.deltaFrames = delta;
                s.dumpBytes = static_cast<VstInt32>(dump.size());
                s.sysexDump = dump.data();
                events.addPointer(reinterpret_cast<VstEvent*>(&s));
                continue;
            }
            VstMidiEvent m{};
            m.type = kind == 7 ? in.ConsumeIntegral<VstInt32>() : kVstMidiType;
            m.byteSize = in.ConsumeBool() ? static_cast<VstInt32>(sizeof m) : in.ConsumeIntegral<VstInt32>();
            m.deltaFrames = delta;
            m.flags = in.ConsumeIntegral<VstInt32>();
            // Mostly well-formed messages, so the notes and controllers are reached.
            const uint8_t status = in.ConsumeBool()
                                       ? static_cast<uint8_t>((in.ConsumeIntegralInRange<int>(8, 14) << 4) |
                                                              in.ConsumeIntegralInRange<int>(0, 15))
                                       : in.ConsumeIntegral<uint8_t>();
            m.midiData[0] = static_cast<char>(status);
            m.midiData[1] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
            m.midiData[2] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
            m.midiData[3] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
            events.add(m);
        }
    }
    VstEvents* list() { return events.list(); }

private:
    hostkit::EventList events{0};
    std::vector<SysexEvent> sysex;
    std::vector<char> dump;
};

// A text of any bytes, zero-terminated, in its own allocation.
std::vector<char> anyText(FuzzedDataProvider& in) {
    std::vector<char> text = in.ConsumeBytes<char>(in.ConsumeIntegralInRange<size_t>(0, 80));
    text.push_back(0);
    return text;
}

// Reads a text answer into a heap buffer of the size hosts give.
void readText(fuzzhost::Plugin& p, VstInt32 opcode, VstInt32 index, size_t capacity) {
    std::unique_ptr<char[]> buffer(new char[capacity]);
    std::memset(buffer.get(), 0x7f, capacity);
    p.dispatch(opcode, index, 0, buffer.get());
}

// Opcodes without a pointer argument, or with one the plug-in may fill into
// a large zeroed record. The editor's and the event and chunk calls are
// driven separately.
const VstInt32 kPlainOpcodes[] = {effGetProgram, effGetVu, effSetBlockSize, effMainsChanged, effCanBeAutomated,
                                  27, effGetProgramNameIndexed, effGetInputProperties,
                                  effGetOutputProperties, effGetPlugCategory, effSetBypass, effGetEffectName,
                                  effGetVendorString, effGetProductString, effGetVendorVersion, effVendorSpecific,
                                  effCanDo, effGetTailSize, effGetParameterProperties, effGetVstVersion,
                                  effGetMidiProgramName, effGetCurrentMidiProgram, effGetMidiKeyName,
                                  effBeginSetProgram, effEndSetProgram, effStartProcess, effStopProcess,
                                  effSetTotalSampleToProcess, effSetProcessPrecision, effGetNumMidiInputChannels,
                                  effGetNumMidiOutputChannels, 80, 200, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    fuzzhost::Plugin p;
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    EventList events;
    std::vector<uint8_t> saved;
    int64_t frames = 0;
    VstInt32 blockHint = 512;

    for (int call = 0; call < kMaxCalls && in.remaining_bytes() > 0; ++call) {
        switch (in.ConsumeIntegralInRange<int>(0, 15)) {
            case 0:
            case 1:
                events.build(in, blockHint);
                p.dispatch(effProcessEvents, 0, 0, events.list());
                break;
            case 2:
            case 3:
            case 4: {
                VstInt32 n = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstInt32>(1, 1024)
                                              : in.ConsumeIntegralInRange<VstInt32>(-4, kMaxBlock);
                if (frames + n > kFrameBudget) n = 16;
                frames += n > 0 ? n : 0;
                blockHint = n > 0 ? n : 1;
                p.render(n, in.ConsumeBool(), "a block");
                break;
            }
            case 5:
            case 6: p.effect->setParameter(p.effect, anyIndex(in, 66), anyValue(in)); break;
            case 7: {
                const float v = p.effect->getParameter(p.effect, anyIndex(in, 128));
                (void)v;
                readText(p, effGetParamDisplay + in.ConsumeIntegralInRange<VstInt32>(-1, 1), anyIndex(in, 58), 32);
                break;
            }
            case 8: p.dispatch(effSetProgram, 0, in.ConsumeBool() ? in.ConsumeIntegralInRange<VstIntPtr>(-2, 130)
                                                                 : in.ConsumeIntegral<VstIntPtr>());
                break;
            case 9: {
                std::vector<char> name = anyText(in);
                p.dispatch(effSetProgramName, 0, 0, name.data());
                readText(p, effGetProgramName, 0, kVstMaxProgNameLen + 1);
                break;
            }
            case 10: {
                std::unique_ptr<char[]> text(new char[kVstMaxProgNameLen + 1]);
                p.dispatch(effGetProgramNameIndexed, anyIndex(in, 96), in.ConsumeIntegral<VstInt32>(), text.get());
                p.dispatch(effCopyProgram, anyIndex(in, 96));
                break;
            }
            case 11: {
                void* chunk = nullptr;
                const VstIntPtr n = p.dispatch(effGetChunk, in.ConsumeIntegralInRange<VstInt32>(0, 1), 0, &chunk);
                if (chunk == nullptr || n <= 0) std::abort();
                saved.assign(static_cast<const uint8_t*>(chunk), static_cast<const uint8_t*>(chunk) + n);
                break;
            }
            case 12: {
                // The saved chunk, damaged at a few places and perhaps cut short.
                std::vector<uint8_t> bytes = saved;
                if (bytes.empty() || in.ConsumeBool()) bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 40000));
                const int damage = in.ConsumeIntegralInRange<int>(0, 8);
                for (int d = 0; d < damage && !bytes.empty(); ++d)
                    bytes[in.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1)] = in.ConsumeIntegral<uint8_t>();
                if (in.ConsumeBool() && !bytes.empty()) bytes.resize(in.ConsumeIntegralInRange<size_t>(0, bytes.size()));
                std::unique_ptr<uint8_t[]> own(new uint8_t[bytes.size() + 1]);
                if (!bytes.empty()) std::memcpy(own.get(), bytes.data(), bytes.size());
                p.dispatch(effSetChunk, in.ConsumeIntegralInRange<VstInt32>(0, 1), static_cast<VstIntPtr>(bytes.size()),
                           own.get());
                break;
            }
            case 13: p.dispatch(effSetSampleRate, 0, 0, nullptr, anyRate(in)); break;
            case 14: {
                const VstInt32 opcode = kPlainOpcodes[in.ConsumeIntegralInRange<size_t>(
                    0, sizeof kPlainOpcodes / sizeof kPlainOpcodes[0] - 1)];
                alignas(16) unsigned char record[512] = {};
                p.dispatch(opcode, anyIndex(in, 96), in.ConsumeIntegral<VstIntPtr>(), in.ConsumeBool() ? record : nullptr,
                           anyValue(in));
                break;
            }
            default:
                readText(p, effGetParamName, anyIndex(in, 66), 32);
                readText(p, effGetParamLabel, anyIndex(in, 66), 32);
                break;
        }
    }
    // Whatever came before, a note still renders finite and its tail too.
    p.sendNote(60);
    p.render(256, false, "the final block");
    p.render(2048, true, "the final tail");
    return 0;
}
