// The panel's former name, for faces written before it was PanelEditor;
// remove once none includes this header.
#pragma once

#include "PanelEditor.h"

using ADEditor = PanelEditor;
