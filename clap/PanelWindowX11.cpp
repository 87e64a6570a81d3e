#include <clap/ext/gui.h>

#include "PanelWindowApi.h"

namespace clapface {

const char* const kPanelWindowApi = CLAP_WINDOW_API_X11;

}  // namespace clapface
