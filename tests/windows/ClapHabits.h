// Hosts' habits that a CLAP plug-in meets, through the host kit's CLAP
// instance on a .clap file: one table of scenarios (ClapHabits.cpp), each with
// what must hold afterwards. The panel's scenarios open it in real windows of
// the host's (Win32; X11 with a display) and are skipped where there are none.
#pragma once

#include <cstdio>
#include <string>

// One line per scenario to log; empty when all hold, else the reasons, separated by "; ".
std::string runClapHabits(const std::string& path, std::FILE* log);
