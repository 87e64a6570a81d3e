#include <clap/ext/gui.h>

#include "PanelWindowApi.h"

namespace clapface {

const char* const kPanelWindowApi = CLAP_WINDOW_API_WIN32;

}  // namespace clapface
