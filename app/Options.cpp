#include "Options.h"

namespace app {

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i], value;
        bool inlineValue = false;
        const size_t equals = option.find('=');
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            inlineValue = true;
        }
        auto takeValue = [&]() {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) throw UsageError(option + " needs a value (see --help)");
            return args[++i];
        };
        auto nonEmpty = [&](const std::string& text) {
            if (text.empty()) throw UsageError(option + " needs a value that is not empty");
            return text;
        };
        if (option == "--program")
            options.program = nonEmpty(takeValue());
        else if (option == "--state")
            options.statePath = nonEmpty(takeValue());
        else if (option == "--load")
            options.loadPath = nonEmpty(takeValue());
        else if (option == "--save")
            options.savePath = nonEmpty(takeValue());
        else if (option == "--tuning")
            options.tuning = nonEmpty(takeValue());
        else if (option == "--name")
            options.clientName = nonEmpty(takeValue());
        else if (option == "--plugin")
            options.pluginPath = nonEmpty(takeValue());
        else if (option == "--midi-in")
            options.midiInputs.push_back(nonEmpty(takeValue()));
        else if (inlineValue)
            throw UsageError(option + " takes no value");
        else if (option == "--connect")
            options.connect = true;
        else if (option == "--no-gui")
            options.gui = false;
        else if (option == "--desktop")
            options.desktop = true;
        else if (option == "--verbose" || option == "-v")
            options.verbose = true;
        else if (option == "--help" || option == "-h")
            options.help = true;
        else if (option == "--version")
            options.version = true;
        else if (!option.empty() && option[0] == '-')
            throw UsageError("unknown option " + option + " (see --help)");
        else
            throw UsageError("unexpected argument '" + option + "' (see --help)");
    }
    return options;
}

const char* usageText() {
    return R"(usage: tarvik [options]
Plays the Tarvik synthesizer as a JACK client: MIDI in, stereo out, its panel in a window.

  --program N|NAME   start with this program (index 0..95 or name), after the saved state
  --state FILE       keep the state in FILE (default $XDG_CONFIG_HOME/tarvik/state,
                     or ~/.config/tarvik/state; state-NAME there for a --name other
                     than tarvik); a folder, device or FIFO is refused
  --load FILE        load a bank (.fxb), a program (.fxp, into the current program alone)
                     or a raw Tarvik state at start, after the saved state and before --program
  --save FILE        on quit, also write the state to FILE: a bank for .fxb, a program
                     for .fxp, the raw state for any other name
  --tuning FILE.scl[,FILE.kbm]
                     play a Scala scale (and keyboard map), after --load; kept with the
                     state; 12-TET restores equal temperament at A 440
  --name NAME        JACK client name (default tarvik)
  --connect          connect the audio outputs to the system playback ports
  --midi-in PORT     connect a MIDI source port to the MIDI input (repeatable)
  --no-gui           run without the panel window (quit with Ctrl+C)
  --plugin PATH      the plug-in to host (default: the one installed beside tarvik)
  --verbose          report the server, xruns and the DSP load on exit
  --desktop          as the desktop entry starts it: a start that fails says why in a
                     window too, and without a JACK server tarvik starts again through
                     PipeWire's pw-jack when that is installed
  --version          print the version
  --help             print this text

Needs a running JACK server: start one with `jackd -d alsa`, or with PipeWire start
`pw-jack tarvik` (package pipewire-jack).
The state is saved on quit, on SIGINT and SIGTERM, and shortly after a program change.
)";
}

}  // namespace app
