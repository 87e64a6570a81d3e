// The VST 3 interfaces as the travesty headers of Debian's dpf-source declare
// them, and the little our face and our host kit both need on top: vtable
// records for the interfaces that have none there, IID comparison and the
// 128-character UTF-16 strings. ABI only: no face and no host in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// clang-format off
#include "travesty/base.h"
#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"
#include "travesty/view.h"
// clang-format on

// Vtable records the headers leave out: FUnknown's three slots, then the interface's.
struct v3_bstream_cpp : v3_funknown {
    v3_bstream stream;
};
struct v3_component_handler_cpp : v3_funknown {
    v3_component_handler handler;
};
struct v3_plugin_base_cpp : v3_funknown {
    v3_plugin_base base;
};

namespace vst3 {

// The result codes as v3_result: on Windows they are COM's, unsigned values
// beyond the int32 range the headers' enum gives them.
template <class Code>
constexpr v3_result result(Code code) {
    return static_cast<v3_result>(static_cast<uint32_t>(code));
}
constexpr v3_result kOk = V3_OK;
constexpr v3_result kFalse = V3_FALSE;
constexpr v3_result kNoInterface = result(V3_NO_INTERFACE);
constexpr v3_result kInvalidArgument = result(V3_INVALID_ARG);
constexpr v3_result kNotImplemented = result(V3_NOT_IMPLEMENTED);
constexpr v3_result kInternalError = result(V3_INTERNAL_ERR);
constexpr v3_result kNotInitialized = result(V3_NOT_INITIALIZED);
constexpr v3_result kNoMemory = result(V3_NOMEM);

// The controller's parameter that names the MIDI pitch bend in IMidiMapping.
constexpr int16_t kPitchBendController = 129;
constexpr const char* kAudioModuleClass = "Audio Module Class";

inline bool sameIid(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, sizeof(v3_tuid)) == 0; }

// The vtable of an interface pointer: every VST 3 object starts with one.
template <class Vtable, class Interface>
const Vtable& vtableOf(Interface** object) {
    return **reinterpret_cast<Vtable* const*>(object);
}

// FUnknown on any interface pointer.
template <class Interface>
uint32_t release(Interface** object) {
    return object != nullptr ? vtableOf<v3_funknown>(object).unref(object) : 0;
}
template <class Result, class Interface>
Result** query(Interface** object, const v3_tuid iid) {
    void* found = nullptr;
    if (object == nullptr || vtableOf<v3_funknown>(object).query_interface(object, iid, &found) != kOk)
        return nullptr;
    return static_cast<Result**>(found);
}

// UTF-8 (ASCII in practice) into a 128-character UTF-16 string, cut and terminated.
inline void toString128(const char* text, v3_str_128 out) {
    size_t i = 0;
    for (; text != nullptr && text[i] != '\0' && i < 127; ++i)
        out[i] = static_cast<int16_t>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}
// Characters outside ASCII become '?'; reading stops at 128 characters.
inline std::string fromString128(const int16_t* text) {
    std::string out;
    for (size_t i = 0; text != nullptr && i < 128 && text[i] != 0; ++i) {
        const auto c = static_cast<uint16_t>(text[i]);
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

}  // namespace vst3
