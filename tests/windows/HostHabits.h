// Hosts' habits that plug-ins meet in the field, through the dispatcher and
// the AEffect alone: one table of scenarios, each with what must hold
// afterwards (HostHabits.cpp). Editors open in real windows of the host's
// where the system has them (Win32; X11 with a display), else on this build's
// own plug-in with the offscreen backend.
#pragma once

#include <cstdio>
#include <string>

#include "Host.h"

// Runs every scenario; one line per scenario ("holds: ..." or "FAILS: ...
// (why)") and the figures of the memory and start-time scenarios go to log.
// Empty when all hold, else the reasons, separated by "; ".
// renamesPrograms: false for a format without program renaming (VST 3), whose
// program names then only travel in the state.
std::string runHostHabits(PluginEntry entry, std::FILE* log, bool renamesPrograms = true);
