// The LV2 entry point: the C interface around Lv2Synth. No exception crosses it.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstdio>
#include <cstring>

#include "Lv2Synth.h"

namespace {

Lv2Synth* synthOf(LV2_Handle h) { return static_cast<Lv2Synth*>(h); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    try {
        return Lv2Synth::create(rate, features);
    } catch (...) {
        std::fprintf(stderr, "Tarvik: out of memory; not loaded.\n");
        return nullptr;
    }
}

void connectPort(LV2_Handle h, uint32_t port, void* data) { synthOf(h)->connect(port, data); }
void activate(LV2_Handle h) { synthOf(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { synthOf(h)->run(frames); }
void deactivate(LV2_Handle h) { synthOf(h)->deactivate(); }
void cleanup(LV2_Handle h) { delete synthOf(h); }

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*) {
    try {
        return synthOf(h)->save(store, handle);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t, const LV2_Feature* const*) {
    try {
        return synthOf(h)->restore(retrieve, handle);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t size,
                       const void* data) {
    try {
        return synthOf(h)->work(size, data);
    } catch (...) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
}

LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

const void* extensionData(const char* uri) {
    static const LV2_State_Interface state = {save, restore};
    static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &worker;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {
    lv2layout::kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
