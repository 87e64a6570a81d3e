// A misbehaving host: the input is a script of host calls made through the
// AEffect alone. Events of any type, size, offset and bytes; blocks of up to
// 70000 frames through both audio calls; parameters with any index and value
// (NaN, infinities, huge, negative); program calls with any index and name;
// chunks saved, damaged and loaded; sample rates across 1000..400000 Hz and
// non-numbers, which must be ignored. Every block must come out finite and
// within the output bound.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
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
constexpr int64_t kFrameBudget = 8192;  // per input, to keep runs fast
constexpr int kMaxEvents = 96;
constexpr size_t kMaxChunk = 40000;
constexpr int kMaxRateChanges = 2;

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

// Storage made once and reused by every input: what an input hands over sits
// at the end of its allocation, so the address checker sees a read past it.
template <typename T, size_t N>
class EndAligned {
public:
    T* last(size_t n) { return storage.get() + (N - (n < N ? n : N)); }

private:
    std::unique_ptr<T[]> storage{new T[N]()};
};

// Events as a host lays them out: the list's pointer tail holds exactly the
// count (at least the two VstEvents declares) and ends with its allocation.
class EventList {
public:
    void build(FuzzedDataProvider& in, VstInt32 blockHint) {
        const int count = in.ConsumeIntegralInRange<int>(0, kMaxEvents);
        std::fill_n(dump, sizeof dump, 0);
        in.ConsumeData(dump, sizeof dump);
        // The header's two words, then the pointers.
        const size_t slots = count > 2 ? static_cast<size_t>(count) : 2;
        VstIntPtr* words = record.last(2 + slots);
        words[0] = words[1] = 0;
        list_ = reinterpret_cast<VstEvents*>(words);
        list_->numEvents = count;
        auto* tail = reinterpret_cast<unsigned char*>(words) + offsetof(VstEvents, events);
        for (int i = 0; i < count; ++i) {
            VstEvent* event = nullptr;
            const int kind = in.ConsumeIntegralInRange<int>(0, 9);
            VstInt32 delta = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstInt32>(0, blockHint)
                                              : in.ConsumeIntegral<VstInt32>();
            if (kind == 8) {
                SysexEvent& s = sysex[i];
                s = SysexEvent{};
                s.type = kVstSysExType;
                s.byteSize = in.ConsumeIntegral<VstInt32>();
                s.deltaFrames = delta;
                s.dumpBytes = static_cast<VstInt32>(sizeof dump);
                s.sysexDump = dump;
                event = reinterpret_cast<VstEvent*>(&s);
            } else if (kind != 9) {
                VstMidiEvent& m = midi[i];
                m = VstMidiEvent{};
                m.type = kind == 7 ? in.ConsumeIntegral<VstInt32>() : kVstMidiType;
                m.byteSize =
                    in.ConsumeBool() ? static_cast<VstInt32>(sizeof m) : in.ConsumeIntegral<VstInt32>();
                m.deltaFrames = delta;
                m.flags = in.ConsumeIntegral<VstInt32>();
                // Mostly well-formed messages, so the notes and controllers are reached.
                const uint8_t status =
                    in.ConsumeBool() ? static_cast<uint8_t>((in.ConsumeIntegralInRange<int>(8, 14) << 4) |
                                                            in.ConsumeIntegralInRange<int>(0, 15))
                                     : in.ConsumeIntegral<uint8_t>();
                m.midiData[0] = static_cast<char>(status);
                m.midiData[1] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
                m.midiData[2] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
                m.midiData[3] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
                event = reinterpret_cast<VstEvent*>(&m);
            }
            // The pointers run past the two that VstEvents declares: written as bytes.
            std::memcpy(tail + static_cast<size_t>(i) * sizeof event, &event, sizeof event);
        }
    }
    VstEvents* list() { return list_; }

private:
    EndAligned<VstIntPtr, 2 + kMaxEvents> record;
    VstEvents* list_ = nullptr;
    VstMidiEvent midi[kMaxEvents] = {};
    SysexEvent sysex[kMaxEvents] = {};
    char dump[16] = {};
};

EndAligned<char, 512> textBuffer;
EndAligned<uint8_t, kMaxChunk + 1> chunkBuffer;
std::vector<uint8_t> saved, damaged;

// A text of any bytes, zero-terminated.
char* anyText(FuzzedDataProvider& in) {
    const size_t wanted = in.ConsumeIntegralInRange<size_t>(0, 80);
    char* text = textBuffer.last(wanted + 1);
    const size_t n = in.ConsumeData(text, wanted);
    text[n] = 0;
    return text;
}

// Reads a text answer into a buffer of the size hosts give.
void readText(fuzzhost::Plugin& p, VstInt32 opcode, VstInt32 index, size_t capacity) {
    char* buffer = textBuffer.last(capacity);
    std::memset(buffer, 0x7f, capacity);
    p.dispatch(opcode, index, 0, buffer);
}

// Opcodes without a pointer argument, or with one the plug-in may fill into
// a large zeroed record. The editor's and the event and chunk calls are
// driven separately.
const VstInt32 kPlainOpcodes[] = {effGetProgram,
                                  effGetVu,
                                  effSetBlockSize,
                                  effMainsChanged,
                                  effCanBeAutomated,
                                  27,
                                  effGetProgramNameIndexed,
                                  effGetInputProperties,
                                  effGetOutputProperties,
                                  effGetPlugCategory,
                                  effSetBypass,
                                  effGetEffectName,
                                  effGetVendorString,
                                  effGetProductString,
                                  effGetVendorVersion,
                                  effVendorSpecific,
                                  effCanDo,
                                  effGetTailSize,
                                  effGetParameterProperties,
                                  effGetVstVersion,
                                  effGetMidiProgramName,
                                  effGetCurrentMidiProgram,
                                  effGetMidiKeyName,
                                  effBeginSetProgram,
                                  effEndSetProgram,
                                  effStartProcess,
                                  effStopProcess,
                                  effSetTotalSampleToProcess,
                                  effSetProcessPrecision,
                                  effGetNumMidiInputChannels,
                                  effGetNumMidiOutputChannels,
                                  80,
                                  200,
                                  -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    fuzzhost::Plugin& p = fuzzhost::session();
    static EventList events;
    saved.clear();
    int64_t frames = 0;
    int rates = 0;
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
                readText(p, effGetParamDisplay + in.ConsumeIntegralInRange<VstInt32>(-1, 1), anyIndex(in, 58),
                         32);
                break;
            }
            case 8:
                p.dispatch(effSetProgram, 0,
                           in.ConsumeBool() ? in.ConsumeIntegralInRange<VstIntPtr>(-2, 130)
                                            : in.ConsumeIntegral<VstIntPtr>());
                break;
            case 9:
                p.dispatch(effSetProgramName, 0, 0, anyText(in));
                readText(p, effGetProgramName, 0, kVstMaxProgNameLen + 1);
                break;
            case 10: {
                char* text = textBuffer.last(kVstMaxProgNameLen + 1);
                p.dispatch(effGetProgramNameIndexed, anyIndex(in, 96), in.ConsumeIntegral<VstInt32>(), text);
                p.dispatch(effCopyProgram, anyIndex(in, 96));
                break;
            }
            case 11: {
                void* chunk = nullptr;
                const VstIntPtr n =
                    p.dispatch(effGetChunk, in.ConsumeIntegralInRange<VstInt32>(0, 1), 0, &chunk);
                if (chunk == nullptr || n <= 0) std::abort();
                saved.assign(static_cast<const uint8_t*>(chunk), static_cast<const uint8_t*>(chunk) + n);
                break;
            }
            case 12: {
                // The saved chunk, damaged at a few places and perhaps cut short; or bytes of the input.
                damaged = saved;
                if (damaged.empty() || in.ConsumeBool()) {
                    damaged.resize(in.ConsumeIntegralInRange<size_t>(0, kMaxChunk));
                    if (!damaged.empty()) damaged.resize(in.ConsumeData(damaged.data(), damaged.size()));
                }
                const int damage = in.ConsumeIntegralInRange<int>(0, 8);
                for (int d = 0; d < damage && !damaged.empty(); ++d)
                    damaged[in.ConsumeIntegralInRange<size_t>(0, damaged.size() - 1)] =
                        in.ConsumeIntegral<uint8_t>();
                if (in.ConsumeBool() && !damaged.empty())
                    damaged.resize(in.ConsumeIntegralInRange<size_t>(0, damaged.size()));
                uint8_t* bytes = chunkBuffer.last(damaged.size());
                std::copy(damaged.begin(), damaged.end(), bytes);
                p.dispatch(effSetChunk, in.ConsumeIntegralInRange<VstInt32>(0, 1),
                           static_cast<VstIntPtr>(damaged.size()), bytes);
                break;
            }
            case 13: {
                // Each new rate rebuilds every table; a few per input show what a change does.
                const float rate = anyRate(in);
                if (rates++ < kMaxRateChanges) p.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
                break;
            }
            case 14: {
                const VstInt32 opcode = kPlainOpcodes[in.ConsumeIntegralInRange<size_t>(
                    0, sizeof kPlainOpcodes / sizeof kPlainOpcodes[0] - 1)];
                alignas(16) unsigned char record[512] = {};
                p.dispatch(opcode, anyIndex(in, 96), in.ConsumeIntegral<VstIntPtr>(),
                           in.ConsumeBool() ? record : nullptr, anyValue(in));
                break;
            }
            default:
                readText(p, effGetParamName, anyIndex(in, 66), 32);
                readText(p, effGetParamLabel, anyIndex(in, 66), 32);
                break;
        }
    }
    // Whatever came before, a note still renders finite and bounded, and its tail too.
    p.sendNote(60, 100);
    p.render(128, false, "the final block");
    p.render(256, true, "the final tail");
    return 0;
}
