// The window system the panel embeds into, as CLAP names it: one source file per system, chosen by the build.
#pragma once

namespace clapface {

extern const char* const kPanelWindowApi;

}  // namespace clapface
