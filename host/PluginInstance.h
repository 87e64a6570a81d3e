// One plug-in instance as a host drives it: created through its entry point
// (or adopted when the caller created it), taken through open, sample rate,
// block size, resume and start, and closed again. Every call checks for a
// missing plug-in or function pointer and then does nothing (0).
// Threads follow VST 2.4: the dispatcher, editor and chunk calls come from the
// host's main thread; send() and the process calls from its audio thread. The
// kit adds no locks: a host that uses two threads keeps them apart itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "EventList.h"
#include "HostCallback.h"
#include "PluginLibrary.h"

namespace hostkit {

class PluginInstance {
public:
    enum class Created { ok, refused, invalid };  // refused: entry gave null; invalid: not a VST 2 record

    PluginInstance() = default;
    // Suspends and stops what this instance resumed and started, then closes the plug-in.
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // On an empty instance: calls the entry point with routingCallback; the plug-in's
    // calls are answered by `answers` (kept by the caller), or versions only when null.
    Created create(PluginEntry entry, HostCallback* answers = nullptr);
    // On an empty instance: takes over a plug-in the caller created with a callback of its own.
    void adopt(AEffect* created) { effect = created; }
    bool ok() const { return effect != nullptr; }
    AEffect* aeffect() const { return effect; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;
    // A text answer, read from a 256-byte buffer pre-filled with 0x7f and cut at its end.
    std::string text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) const;
    // Program `index`'s name by effGetProgramNameIndexed; for plug-ins without it, the program is selected,
    // its name read and the current one selected again.
    std::string programName(VstInt32 index) const;

    // effOpen, then the sample rate (when above 0) and the block size.
    void prepare(float sampleRate, VstInt32 blockSize);
    void resume();        // effMainsChanged 1
    void suspend();       // effMainsChanged 0, when resumed
    void startProcess();  // effStartProcess
    void stopProcess();   // effStopProcess, when started
    // effClose: the plug-in deletes itself, the instance is empty afterwards.
    void close();
    bool resumed() const { return isResumed; }
    bool processing() const { return isProcessing; }

    float getParameter(VstInt32 index) const;
    void setParameter(VstInt32 index, float value) const;

    // effProcessEvents with the list as it stands (also when empty).
    VstIntPtr send(EventList& events) const;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) const;
    // The older process call, which adds onto what the outputs hold.
    void processAccumulating(float** inputs, float** outputs, VstInt32 frames) const;

    // effGetChunk: the plug-in's bytes (bank, or program when asked), or 0 and null.
    VstIntPtr getChunk(void** data, bool program = false) const;
    std::vector<unsigned char> chunk(bool program = false) const;
    VstIntPtr setChunk(void* data, size_t size, bool program = false) const;

    bool hasEditor() const { return effect != nullptr && (effect->flags & effFlagsHasEditor) != 0; }
    // The editor's rectangle, or null when the plug-in gives none.
    const ERect* editorRect() const;
    bool openEditor(void* parentWindow) const;
    void idleEditor() const { dispatch(effEditIdle); }
    void closeEditor() const { dispatch(effEditClose); }

    // The HostCallback of the instance a plug-in belongs to; routingCallback's lookup.
    static HostCallback* answersFor(AEffect* effect);

private:
    AEffect* effect = nullptr;
    bool isResumed = false;
    bool isProcessing = false;
};

}  // namespace hostkit
