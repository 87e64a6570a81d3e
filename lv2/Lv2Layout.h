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

constexpr const char* kPluginTtl = "Tarvik.ttl";
constexpr const char* kPresetsTtl = "presets.ttl";

// Control port i is host parameter i; then MIDI in and the two outputs.
constexpr uint32_t kFirstControlPort = 0;
constexpr uint32_t kEventsPort = kHostParamCount;  // 59
constexpr uint32_t kLeftPort = kEventsPort + 1;
constexpr uint32_t kRightPort = kEventsPort + 2;
constexpr uint32_t kPortCount = kEventsPort + 3;

}  // namespace lv2layout
