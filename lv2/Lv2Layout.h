// The LV2 plug-in's identity and port layout, shared by the plug-in, the
// generator of its description and the tests, so they cannot disagree.
#pragma once

#include <cstdint>

#include "ProgramRecord.h"

namespace lv2layout {

// A URI of our own that needs no domain.
constexpr const char* kPluginUri = "urn:morvath-audio:tarvik";
constexpr const char* kPresetUriPrefix = "urn:morvath-audio:tarvik:preset:";  // + program number
// State properties: the whole chunk (bank, current program, settings), and the
// program a factory preset selects.
constexpr const char* kChunkUri = "urn:morvath-audio:tarvik#chunk";
constexpr const char* kProgramUri = "urn:morvath-audio:tarvik#program";

// The panel, an X11 UI talking to the plug-in through ports and messages only.
constexpr const char* kUiUri = "urn:morvath-audio:tarvik#ui";

constexpr const char* kPluginTtl = "Tarvik.ttl";
constexpr const char* kPresetsTtl = "presets.ttl";

// Control port i is host parameter i; then MIDI and the panel's messages in,
// the two outputs, and the messages to the panel.
constexpr uint32_t kFirstControlPort = 0;
constexpr uint32_t kEventsPort = kHostParamCount;  // 59
constexpr uint32_t kLeftPort = kEventsPort + 1;
constexpr uint32_t kRightPort = kEventsPort + 2;
constexpr uint32_t kNotifyPort = kEventsPort + 3;
constexpr uint32_t kPortCount = kEventsPort + 4;

}  // namespace lv2layout
