// The editor's side of the composition root: the plug-in binary builds its
// editor through this factory (see plugin/EditorHooks.h).
#include "ADEditor.h"
#include "VstXSynth.h"

EditorParts createTarvikEditor(VstXSynth& synth) {
    auto* editor = new ADEditor(&synth);
    return EditorParts{editor, editor};
}
