// The program and parameter settings the user named (--program, --set), on a
// host of either format: each name found by the host's lookup, or one line
// saying what the plug-in has.
#pragma once

#include <stdexcept>
#include <string>

#include "Options.h"

// "the plug-in has programs 0-95 by number" or "the plug-in has no programs".
inline std::string indexRange(int count, const char* what) {
    if (count <= 0) return std::string("the plug-in has no ") + what + "s";
    return std::string("the plug-in has ") + what + "s 0-" + std::to_string(count - 1) + " by number";
}

// Host: findProgram, findParameter, numPrograms, numParams, setProgram; set(index, value 0..1) sets a
// parameter.
template <typename Host, typename SetParameter>
void applyNamedSettings(Host& host, const Options& options, SetParameter set) {
    if (!options.program.empty()) {
        const int program = host.findProgram(options.program);
        if (program < 0)
            throw std::runtime_error("unknown program '" + options.program + "' (" +
                                     indexRange(host.numPrograms(), "program") + "; see --list)");
        host.setProgram(program);
    }
    for (const auto& setting : options.settings) {
        const int parameter = host.findParameter(setting.first);
        if (parameter < 0)
            throw std::runtime_error("unknown parameter '" + setting.first + "' (" +
                                     indexRange(host.numParams(), "parameter") + "; see --list)");
        set(parameter, setting.second);
    }
}
