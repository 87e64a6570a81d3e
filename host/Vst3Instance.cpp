#include "Vst3Instance.h"

#include <algorithm>
#include <cmath>

#include "Vst3Module.h"

namespace hostkit {

namespace {

using vst3::vtableOf;

const v3_component& componentCalls(v3_component** c) { return vtableOf<v3_component_cpp>(c).comp; }
const v3_plugin_base& baseCalls(void** o) { return vtableOf<v3_plugin_base_cpp>(o).base; }
const v3_audio_processor& processorCalls(v3_audio_processor** p) {
    return vtableOf<v3_audio_processor_cpp>(p).proc;
}
const v3_edit_controller& controllerCalls(v3_edit_controller** c) {
    return vtableOf<v3_edit_controller_cpp>(c).ctrl;
}
const v3_unit_information& unitCalls(v3_unit_information** u) {
    return vtableOf<v3_unit_information_cpp>(u).unit;
}

std::string text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

Vst3Instance::Vst3Instance() = default;

Vst3Instance::~Vst3Instance() { close(); }

void Vst3Instance::close() {
    if (isProcessing) setProcessing(false);
    if (isActive) setActive(false);
    vst3::release(midiMapping);
    vst3::release(units);
    midiMapping = nullptr;
    units = nullptr;
    if (controller != nullptr) {
        controllerCalls(controller).set_component_handler(controller, nullptr);
        if (separateController) baseCalls(reinterpret_cast<void**>(controller)).terminate(controller);
        vst3::release(controller);
        controller = nullptr;
    }
    vst3::release(processor);
    processor = nullptr;
    if (component != nullptr) {
        baseCalls(reinterpret_cast<void**>(component)).terminate(component);
        vst3::release(component);
        component = nullptr;
    }
    if (library.isOpen()) exitVst3Module(library);
}

bool Vst3Instance::open(const std::string& bundle) {
    const std::string binary = vst3BinaryPath(bundle);
    if (!library.open(binary)) {
        lastError = "cannot load " + binary + ": " + library.lastError();
        return false;
    }
    if (!enterVst3Module(library)) {
        lastError = binary + ": the module's entry failed";
        return false;
    }
    using GetFactory = v3_plugin_factory**(V3_API*)();
    auto getFactory = reinterpret_cast<GetFactory>(library.symbol("GetPluginFactory"));
    if (getFactory == nullptr) {
        lastError = binary + " exports no GetPluginFactory";
        return false;
    }
    return openFactory(static_cast<v3_plugin_factory**>(getFactory()), binary);
}

bool Vst3Instance::openFactory(v3_plugin_factory** factory, const std::string& binary) {
    if (factory == nullptr) {
        lastError = binary + ": GetPluginFactory gave no factory";
        return false;
    }
    const v3_plugin_factory& calls = vtableOf<v3_plugin_factory_cpp>(factory).v1;
    v3_factory_info info{};
    if (calls.get_factory_info(factory, &info) == V3_OK) vendor = text(info.vendor, sizeof info.vendor);
    auto* factory2 = vst3::query<v3_plugin_factory_2>(factory, v3_plugin_factory_2_iid);
    const int32_t classes = calls.num_classes(factory);
    bool found = false;
    for (int32_t i = 0; i < classes && !found; ++i) {
        v3_class_info c{};
        if (calls.get_class_info(factory, i, &c) != V3_OK ||
            text(c.category, sizeof c.category) != vst3::kAudioModuleClass)
            continue;
        found = true;
        std::memcpy(classId, c.class_id, sizeof classId);
        name = text(c.name, sizeof c.name);
        category = text(c.category, sizeof c.category);
        v3_class_info_2 c2{};
        if (factory2 != nullptr &&
            vtableOf<v3_plugin_factory_cpp>(factory2).v2.get_class_info_2(factory2, i, &c2) == V3_OK) {
            subCategories = text(c2.sub_categories, sizeof c2.sub_categories);
            version = text(c2.version, sizeof c2.version);
            if (vendor.empty()) vendor = text(c2.vendor, sizeof c2.vendor);
        }
    }
    vst3::release(factory2);
    if (!found) {
        vst3::release(factory);
        lastError = binary + " holds no audio module class";
        return false;
    }
    void* created = nullptr;
    if (calls.create_instance(factory, classId, v3_component_iid, &created) != V3_OK || created == nullptr) {
        vst3::release(factory);
        lastError = binary + ": the factory did not create " + name;
        return false;
    }
    component = static_cast<v3_component**>(created);
    if (baseCalls(reinterpret_cast<void**>(component)).initialize(component, application.com()) != V3_OK) {
        vst3::release(component);
        component = nullptr;
        vst3::release(factory);
        lastError = binary + ": " + name + " refused to initialise";
        return false;
    }
    processor = vst3::query<v3_audio_processor>(component, v3_audio_processor_iid);
    controller = vst3::query<v3_edit_controller>(component, v3_edit_controller_iid);
    if (controller == nullptr) {
        v3_tuid controllerId{};
        if (componentCalls(component).get_controller_class_id(component, controllerId) == V3_OK &&
            calls.create_instance(factory, controllerId, v3_edit_controller_iid, &created) == V3_OK &&
            created != nullptr) {
            controller = static_cast<v3_edit_controller**>(created);
            separateController = true;
            baseCalls(reinterpret_cast<void**>(controller)).initialize(controller, application.com());
        }
    }
    vst3::release(factory);
    if (processor == nullptr || controller == nullptr) {
        lastError = binary + ": " + name + " has no audio processor or no controller";
        return false;
    }
    controllerCalls(controller).set_component_handler(controller, handler.com());
    units = vst3::query<v3_unit_information>(controller, v3_unit_information_iid);
    midiMapping = vst3::query<v3_midi_mapping>(controller, v3_midi_mapping_iid);

    for (int32_t i = 0; i < parameterCount(); ++i) {
        v3_param_info p{};
        if (parameterInfo(i, p) && (p.flags & V3_PARAM_PROGRAM_CHANGE) != 0)
            programParameter = static_cast<int32_t>(p.param_id);
    }
    if (units != nullptr && unitCalls(units).get_program_list_count(units) > 0) {
        v3_program_list_info list{};
        if (unitCalls(units).get_program_list_info(units, 0, &list) == V3_OK) programListId = list.id;
    }
    v3_bus_info bus{};
    if (componentCalls(component).get_bus_count(component, V3_AUDIO, V3_OUTPUT) > 0 &&
        componentCalls(component).get_bus_info(component, V3_AUDIO, V3_OUTPUT, 0, &bus) == V3_OK)
        outputs = std::max(bus.channel_count, 0);
    return true;
}

bool Vst3Instance::setup(double sampleRate, int32_t maxBlock, int32_t mode) {
    if (processor == nullptr) return false;
    rate = sampleRate;
    v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R;
    processorCalls(processor).set_bus_arrangements(processor, nullptr, 0, &stereo, 1);
    v3_process_setup s{mode, V3_SAMPLE_32, maxBlock, sampleRate};
    const bool ok = processorCalls(processor).setup_processing(processor, &s) == V3_OK;
    componentCalls(component).activate_bus(component, V3_AUDIO, V3_OUTPUT, 0, 1);
    if (componentCalls(component).get_bus_count(component, V3_EVENT, V3_INPUT) > 0)
        componentCalls(component).activate_bus(component, V3_EVENT, V3_INPUT, 0, 1);
    return ok;
}

bool Vst3Instance::setActive(bool on) {
    if (component == nullptr) return false;
    const bool ok = componentCalls(component).set_active(component, on ? 1 : 0) == V3_OK;
    isActive = on;
    return ok;
}

bool Vst3Instance::setProcessing(bool on) {
    if (processor == nullptr) return false;
    const bool ok = processorCalls(processor).set_processing(processor, on ? 1 : 0) == V3_OK;
    isProcessing = on;
    return ok;
}

bool Vst3Instance::addMidi(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2) {
    const int kind = status & 0xF0;
    const auto channel = static_cast<int16_t>(status & 0x0F);
    v3_event e{};
    e.sample_offset = offset;
    if (kind == 0x90 && data2 != 0) {
        e.type = V3_EVENT_NOTE_ON;
        e.note_on = {channel, static_cast<int16_t>(data1 & 0x7F), 0.0f, (data2 & 0x7F) / 127.0f, 0, -1};
        return events.add(e);
    }
    if (kind == 0x80 || kind == 0x90) {
        e.type = V3_EVENT_NOTE_OFF;
        e.note_off = {channel, static_cast<int16_t>(data1 & 0x7F),
                      kind == 0x80 ? (data2 & 0x7F) / 127.0f : 0.0f, -1, 0.0f};
        return events.add(e);
    }
    if (kind == 0xC0) {
        const int32_t count = programCount();
        if (programParameter < 0 || count <= 1 || data1 >= count) return false;
        return changes.add(programParameterId(), offset, static_cast<double>(data1) / (count - 1));
    }
    if ((kind != 0xB0 && kind != 0xE0) || midiMapping == nullptr) return false;
    const int16_t cc = kind == 0xE0 ? vst3::kPitchBendController : static_cast<int16_t>(data1 & 0x7F);
    v3_param_id id = 0;
    if (vtableOf<v3_midi_mapping_cpp>(midiMapping)
            .map.get_midi_controller_assignment(midiMapping, 0, channel, cc, &id) != V3_OK)
        return false;
    const double value =
        kind == 0xE0 ? ((data2 & 0x7F) * 128 + (data1 & 0x7F)) / 16383.0 : (data2 & 0x7F) / 127.0;
    return changes.add(id, offset, value);
}

v3_result Vst3Instance::process(float** out, int32_t frames) {
    if (processor == nullptr) return vst3::kNotInitialized;
    v3_audio_bus_buffers outputBus{};
    outputBus.num_channels = outputs;
    outputBus.channel_buffers_32 = out;
    v3_process_context context{};
    context.sample_rate = rate;
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_output_buses = 1;
    data.outputs = &outputBus;
    data.input_params = changes.com();
    data.input_events = events.com();
    data.ctx = &context;
    const v3_result result = processorCalls(processor).process(processor, &data);
    events.clear();
    changes.clear();
    return result;
}

int32_t Vst3Instance::parameterCount() const {
    return controller != nullptr ? controllerCalls(controller).get_parameter_count(controller) : 0;
}

bool Vst3Instance::parameterInfo(int32_t index, v3_param_info& info) const {
    return controller != nullptr &&
           controllerCalls(controller).get_parameter_info(controller, index, &info) == V3_OK;
}

int32_t Vst3Instance::indexOfId(v3_param_id id) const {
    v3_param_info info{};
    for (int32_t i = 0; i < parameterCount(); ++i)
        if (parameterInfo(i, info) && info.param_id == id) return i;
    return -1;
}

std::string Vst3Instance::parameterText(v3_param_id id, double value) const {
    v3_str_128 out{};
    if (controller == nullptr ||
        controllerCalls(controller).get_parameter_string_for_value(controller, id, value, out) != V3_OK)
        return {};
    return vst3::fromString128(out);
}

bool Vst3Instance::parameterFromText(v3_param_id id, const std::string& typed, double& value) const {
    v3_str_128 in{};
    vst3::toString128(typed.c_str(), in);
    return controller != nullptr &&
           controllerCalls(controller).get_parameter_value_for_string(controller, id, in, &value) == V3_OK;
}

double Vst3Instance::parameter(v3_param_id id) const {
    return controller != nullptr ? controllerCalls(controller).get_parameter_normalised(controller, id) : 0.0;
}

void Vst3Instance::setParameter(v3_param_id id, double value) {
    if (controller == nullptr) return;
    controllerCalls(controller).set_parameter_normalised(controller, id, value);
    // While processing, the processor hears it with the next block; before, the controller's call is all.
    if (isProcessing) changes.add(id, 0, value);
}

int32_t Vst3Instance::programCount() const {
    if (units == nullptr || programListId < 0) return 0;
    v3_program_list_info list{};
    return unitCalls(units).get_program_list_info(units, 0, &list) == V3_OK ? list.programCount : 0;
}

std::string Vst3Instance::programName(int32_t index) const {
    v3_str_128 out{};
    if (units == nullptr || unitCalls(units).get_program_name(units, programListId, index, out) != V3_OK)
        return {};
    return vst3::fromString128(out);
}

bool Vst3Instance::saveState(std::vector<uint8_t>& bytes) const {
    if (component == nullptr) return false;
    Vst3Stream stream;
    if (componentCalls(component).get_state(component, stream.com()) != V3_OK) return false;
    bytes = std::move(stream.bytes);
    return true;
}

v3_result Vst3Instance::loadState(const std::vector<uint8_t>& bytes, int32_t readLimit, int64_t failAfter) {
    if (component == nullptr) return vst3::kNotInitialized;
    Vst3Stream stream(bytes);
    stream.readLimit = readLimit;
    stream.failAfter = failAfter;
    const v3_result result = componentCalls(component).set_state(component, stream.com());
    if (result == V3_OK && controller != nullptr) {
        Vst3Stream again(bytes);
        controllerCalls(controller).set_component_state(controller, again.com());
    }
    return result;
}

v3_plugin_view** Vst3Instance::createView() const {
    return controller != nullptr ? controllerCalls(controller).create_view(controller, "editor") : nullptr;
}

}  // namespace hostkit
