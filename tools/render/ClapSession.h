// tarvik-render's options applied to a CLAP plug-in: its state from a bank or
// raw-chunk file, Tarvik's voice settings, the program and parameter settings,
// the list, and the state saved after the render. Each throws
// std::runtime_error with one line when the plug-in or the file refuses.
#pragma once

#include "ClapHost.h"
#include "Options.h"

void applyClapSettings(ClapHost& host, const Options& options);
void printClapList(ClapHost& host);
void saveClapState(ClapHost& host, const Options& options);
