// The COM vtables of the face's objects (Vst3Com.cpp): each slot of an
// object holds one of these and its owner, so every call finds its object.
#pragma once

#include "Vst3Abi.h"

struct v3_plugin_view_cpp;

namespace vst3com {

struct ComponentTable : v3_funknown {
    v3_plugin_base base;
    v3_component component;
};
struct ControllerTable : v3_funknown {
    v3_plugin_base base;
    v3_edit_controller controller;
};
struct ViewTable : v3_funknown {
    v3_plugin_view view;
};

extern const ComponentTable componentTable;
extern const v3_audio_processor_cpp processorTable;
extern const ControllerTable controllerTable;
extern const v3_midi_mapping_cpp mappingTable;
extern const v3_unit_information_cpp unitTable;
extern const ViewTable viewTable;
extern const v3_plugin_view_content_scale_cpp scaleTable;
extern const v3_timer_handler_cpp timerTable;
extern const v3_event_handler_cpp eventTable;

}  // namespace vst3com
