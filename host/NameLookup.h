// Finding a program or a parameter the way a user names it on a command
// line. Every tool here (tarvik-render, tarvik, tarvik-viewer) follows the
// same rule, so a name that works in one works in all.
#pragma once

#include <string>
#include <vector>

#include "PluginInstance.h"

namespace hostkit {

// The index of `nameOrNumber` among `names`: the first name equal to it as
// written, else the first equal to it regardless of letter case, else a
// decimal number below names.size(); -1 when none fits. Any thread.
int findByNameOrNumber(const std::vector<std::string>& names, const std::string& nameOrNumber);

// The rule above on the plug-in's program and parameter names. Main thread.
int findProgram(const PluginInstance& plugin, const std::string& nameOrNumber);
int findParameter(const PluginInstance& plugin, const std::string& nameOrNumber);

}  // namespace hostkit
