// The COM plumbing: each interface slot's vtable forwards to its object,
// catching what could throw at the boundary. No logic of its own.
#include "Vst3Com.h"

#include <new>

#include "Vst3Synth.h"
#include "Vst3View.h"

namespace vst3com {

namespace {

Vst3Synth& synthOf(void* self) { return *static_cast<Vst3Synth::Slot*>(self)->owner; }
Vst3View& viewOf(void* self) { return *static_cast<Vst3View::Slot*>(self)->owner; }

// --- FUnknown, for every slot of either object.
template <class Object, Object& (*of)(void*)>
struct Unknown {
    static v3_result V3_API query(void* self, const v3_tuid iid, void** found) {
        if (found == nullptr) return vst3::kInvalidArgument;
        *found = iid != nullptr ? of(self).query(iid) : nullptr;
        return *found != nullptr ? vst3::kOk : vst3::kNoInterface;
    }
    static uint32_t V3_API ref(void* self) { return of(self).addReference(); }
    static uint32_t V3_API unref(void* self) { return of(self).dropReference(); }
    static constexpr v3_funknown table{query, ref, unref};
};
using SynthUnknown = Unknown<Vst3Synth, synthOf>;
using ViewUnknown = Unknown<Vst3View, viewOf>;

// A call that may allocate (the state) answers vst3::kNoMemory instead of throwing.
template <class Call>
v3_result guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return vst3::kNoMemory;
    } catch (...) {
        return vst3::kInternalError;
    }
}

v3_result V3_API initialize(void*, v3_funknown**) { return V3_OK; }
v3_result V3_API terminate(void*) { return V3_OK; }

// --- IComponent
v3_result V3_API controllerClass(void*, v3_tuid) {
    return vst3::kNotImplemented;
}  // the component is its controller
v3_result V3_API ioMode(void*, int32_t) { return V3_OK; }
int32_t V3_API busCount(void* s, int32_t type, int32_t direction) {
    return synthOf(s).busCount(type, direction);
}
v3_result V3_API busInfo(void* s, int32_t type, int32_t direction, int32_t index, v3_bus_info* info) {
    return synthOf(s).busInfo(type, direction, index, info);
}
v3_result V3_API routing(void*, v3_routing_info*, v3_routing_info*) { return vst3::kNotImplemented; }
v3_result V3_API activateBus(void* s, int32_t type, int32_t direction, int32_t index, v3_bool) {
    return synthOf(s).busCount(type, direction) > 0 && index == 0 ? vst3::kOk : vst3::kInvalidArgument;
}
v3_result V3_API setActive(void* s, v3_bool on) { return synthOf(s).setActive(on != 0); }
v3_result V3_API setState(void* s, v3_bstream** stream) {
    return guarded([&] { return synthOf(s).setState(stream); });
}
v3_result V3_API getState(void* s, v3_bstream** stream) {
    return guarded([&] { return synthOf(s).getState(stream); });
}

// --- IAudioProcessor
v3_result V3_API setArrangements(void* s, v3_speaker_arrangement* in, int32_t inputs,
                                 v3_speaker_arrangement* out, int32_t outputs) {
    return synthOf(s).setBusArrangements(in, inputs, out, outputs);
}
v3_result V3_API arrangement(void* s, int32_t direction, int32_t index, v3_speaker_arrangement* a) {
    return synthOf(s).busArrangement(direction, index, a);
}
v3_result V3_API sampleSize(void*, int32_t size) { return size == V3_SAMPLE_32 ? vst3::kOk : vst3::kFalse; }
uint32_t V3_API latency(void*) { return 0; }
v3_result V3_API setup(void* s, v3_process_setup* setup) { return synthOf(s).setupProcessing(setup); }
v3_result V3_API setProcessing(void* s, v3_bool on) { return synthOf(s).setProcessing(on != 0); }
v3_result V3_API process(void* s, v3_process_data* data) { return synthOf(s).process(data); }
uint32_t V3_API tail(void*) { return 0; }

// --- IEditController
v3_result V3_API componentState(void*, v3_bstream**) { return V3_OK; }  // already the component's own
v3_result V3_API controllerSetState(void*, v3_bstream**) { return V3_OK; }
v3_result V3_API controllerGetState(void*, v3_bstream**) { return V3_OK; }
int32_t V3_API parameterCount(void* s) { return synthOf(s).parameterCount(); }
v3_result V3_API parameterInfo(void* s, int32_t index, v3_param_info* info) {
    return synthOf(s).parameterInfo(index, info);
}
v3_result V3_API textOf(void* s, v3_param_id id, double value, v3_str_128 text) {
    return synthOf(s).textOf(id, value, text);
}
v3_result V3_API valueOf(void* s, v3_param_id id, int16_t* text, double* value) {
    return synthOf(s).valueOf(id, text, value);
}
double V3_API toPlain(void*, v3_param_id, double value) { return value; }
double V3_API toNormalised(void*, v3_param_id, double value) { return value; }
double V3_API normalised(void* s, v3_param_id id) { return synthOf(s).normalised(id); }
v3_result V3_API setNormalised(void* s, v3_param_id id, double value) {
    return synthOf(s).setNormalised(id, value);
}
v3_result V3_API setHandler(void* s, v3_component_handler** h) { return synthOf(s).setComponentHandler(h); }
v3_plugin_view** V3_API createView(void* s, const char* name) {
    try {
        return static_cast<v3_plugin_view**>(synthOf(s).createView(name));
    } catch (...) {
        return nullptr;
    }
}

// --- IMidiMapping
v3_result V3_API assignment(void* s, int32_t bus, int16_t channel, int16_t cc, v3_param_id* id) {
    return synthOf(s).controllerAssignment(bus, channel, cc, id);
}

// --- IUnitInfo
int32_t V3_API unitCount(void*) { return 1; }
v3_result V3_API unitInfo(void* s, int32_t index, v3_unit_info* info) {
    return synthOf(s).unitInfo(index, info);
}
int32_t V3_API listCount(void*) { return 1; }
v3_result V3_API listInfo(void* s, int32_t index, v3_program_list_info* info) {
    return synthOf(s).programListInfo(index, info);
}
v3_result V3_API programName(void* s, int32_t list, int32_t program, v3_str_128 name) {
    return synthOf(s).programName(list, program, name);
}
v3_result V3_API programInfo(void*, int32_t, int32_t, const char*, v3_str_128) { return V3_FALSE; }
v3_result V3_API pitchNames(void*, int32_t, int32_t) { return V3_FALSE; }
v3_result V3_API pitchName(void*, int32_t, int32_t, int16_t, v3_str_128) { return V3_FALSE; }
int32_t V3_API selectedUnit(void*) { return vst3ids::kRootUnit; }
v3_result V3_API selectUnit(void*, int32_t unit) {
    return unit == vst3ids::kRootUnit ? vst3::kOk : vst3::kInvalidArgument;
}
v3_result V3_API unitByBus(void*, int32_t, int32_t, int32_t, int32_t, int32_t* unit) {
    if (unit == nullptr) return vst3::kInvalidArgument;
    *unit = vst3ids::kRootUnit;
    return V3_OK;
}
v3_result V3_API programData(void*, int32_t, int32_t, v3_bstream**) { return vst3::kNotImplemented; }

// --- IPlugView and its companions
v3_result V3_API platformType(void* v, const char* type) { return viewOf(v).platformSupported(type); }
v3_result V3_API attached(void* v, void* parent, const char* type) {
    try {
        return viewOf(v).attached(parent, type);
    } catch (...) {
        return V3_FALSE;
    }
}
v3_result V3_API removed(void* v) { return viewOf(v).removed(); }
v3_result V3_API onWheel(void*, float) { return V3_FALSE; }
v3_result V3_API onKey(void*, int16_t, int16_t, int16_t) { return V3_FALSE; }
v3_result V3_API getSize(void* v, v3_view_rect* rect) { return viewOf(v).size(rect); }
v3_result V3_API onSize(void* v, v3_view_rect* rect) { return viewOf(v).onSize(rect); }
v3_result V3_API onFocus(void*, v3_bool) { return V3_OK; }
v3_result V3_API setFrame(void* v, v3_plugin_frame** frame) { return viewOf(v).setFrame(frame); }
v3_result V3_API canResize(void*) { return V3_FALSE; }  // the size is a zoom level's
v3_result V3_API checkSize(void* v, v3_view_rect* rect) { return viewOf(v).checkSize(rect); }
v3_result V3_API contentScale(void* v, float factor) { return viewOf(v).setContentScale(factor); }
void V3_API onTimer(void* v) { viewOf(v).idle(); }
void V3_API onDescriptor(void* v, int) { viewOf(v).idle(); }

}  // namespace

const ComponentTable componentTable{
    SynthUnknown::table,
    {initialize, terminate},
    {controllerClass, ioMode, busCount, busInfo, routing, activateBus, setActive, setState, getState}};
const v3_audio_processor_cpp processorTable{
    SynthUnknown::table,
    {setArrangements, arrangement, sampleSize, latency, setup, setProcessing, process, tail}};
const ControllerTable controllerTable{
    SynthUnknown::table,
    {initialize, terminate},
    {componentState, controllerSetState, controllerGetState, parameterCount, parameterInfo, textOf, valueOf,
     toPlain, toNormalised, normalised, setNormalised, setHandler, createView}};
const v3_midi_mapping_cpp mappingTable{SynthUnknown::table, {assignment}};
const v3_unit_information_cpp unitTable{
    SynthUnknown::table,
    {unitCount, unitInfo, listCount, listInfo, programName, programInfo, pitchNames, pitchName, selectedUnit,
     selectUnit, unitByBus, programData}};
const ViewTable viewTable{ViewUnknown::table,
                          {platformType, attached, removed, onWheel, onKey, onKey, getSize, onSize, onFocus,
                           setFrame, canResize, checkSize}};
const v3_plugin_view_content_scale_cpp scaleTable{ViewUnknown::table, {contentScale}};
const v3_timer_handler_cpp timerTable{ViewUnknown::table, {onTimer}};
const v3_event_handler_cpp eventTable{ViewUnknown::table, {onDescriptor}};

}  // namespace vst3com
