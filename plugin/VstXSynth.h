// The plug-in object the host talks to. Which thread may call what, and how
// the calls reach the single-threaded engine: see Handover.h.
#pragma once

#include <bitset>
#include <chrono>
#include <memory>
#include <mutex>

#include "AudioEffectX.h"
#include "EditorHooks.h"
#include "Handover.h"
#include "ParameterTable.h"
#include "StateChunk.h"
#include "Tarvik850.h"

constexpr int kParamStoreSize = kParamTableSize + 64;  // 129 values, indices 0..128
constexpr int kPitchWheelIndex = param::kPitchWheel;
constexpr int kPolyphonyIndex = param::kPolyphony;
constexpr int kBendRangeIndex = param::kBendRange;
constexpr int kNoteQueueCapacity = 4096;  // events between two audio calls before overflow handling
// Frames the accumulating process renders at a time into its scratch before
// adding them to the host's buffers. Blocks up to this size add exactly what
// processReplacing writes; longer ones are rendered in more slices.
constexpr int kAccumulatePiece = 2048;
constexpr int kHostTextCapacity = 25;  // bytes written into a host's text buffer: 24 characters + terminator

// An event waiting for the next audio call. Notes (0x90, 0x80) as the host
// gave them; other kinds only while the audio thread could not own the engine.
struct QueuedNote {
    int32_t deltaFrames;  // frame offset within the coming block, as given
    uint8_t status;       // 0x90, 0x80; deferred: 0xB0, 0xC0, 0xE0, kDeferred...
    uint8_t note;         // data byte 1
    uint8_t velocity;     // data byte 2
    int16_t index;        // deferred parameter or program index
    float value;          // deferred parameter value
};

class VstXSynth : public AudioEffectX {
public:
    static constexpr uint8_t kDeferredParameter = 0x01;
    static constexpr uint8_t kDeferredProgram = 0x02;
    static constexpr uint8_t kDeferredWheelBend = 0x03;  // note = LSB, velocity = MSB

    // makeEditor: builds the editor at the end of construction; none if null.
    explicit VstXSynth(audioMasterCallback audioMaster, EditorFactory makeEditor = nullptr);
    ~VstXSynth() override;

    // Any thread; on the audio thread they neither lock nor wait.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    VstInt32 getProgram() override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    // Non-audio threads (host UI, editor): these take the UI mutex.
    void setSampleRate(float rate) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool copyProgram(VstInt32 destination) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    // Audio thread only.
    VstInt32 processEvents(VstEvents* events) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // Editor (non-audio thread): a control moved. The host is not told.
    void setParameterAutomated(VstInt32 index, float value) override;
    // Editor's program rocker; neither wraps around.
    void previousProgram();
    void nextProgram();
    // Editor's keyboard: velocity 0 releases. Non-audio thread.
    void playNote(int32_t key, int32_t velocity);
    // The engine's voice count and bend range in semitones. Any thread.
    int32_t getPolyphony() const { return polyphonyCell.asInt(); }
    int32_t getBendRange() const { return bendRangeCell.asInt(); }

    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1; }
    VstInt32 canDo(char* text) override;

    // The one road into the store and the engine for a single value. Engine owner only.
    void applyParameter(int32_t index, float value);

    Tarvik850 engine;
    ProgramRecord* programs;                    // the engine's bank; engine owner only
    int32_t numQueuedNotes = 0;                 // audio thread only
    std::unique_ptr<QueuedNote[]> queuedNotes;  // kNoteQueueCapacity
    int8_t paramController[kHostParamCount];
    int8_t controllerParam[kMidiControllers];
    bool bendToEditor = true;            // incoming MIDI bend also moves the editor's wheel
    EditorHooks* editorHooks = nullptr;  // the editor's side, owned with the editor; null without one

protected:
    // The engine's side of a block, where tests watch slices and notes.
    // Engine owner only. renderSlice: at most kMaxSlice frames, overwriting.
    virtual void renderSlice(int32_t frames, float* const outputs[2]);
    virtual void noteEvent(int8_t key, int8_t velocity, bool on);
    // Tests take the engine as a UI thread would, to see the audio side wait.
    EngineLock& engineOwnership() { return engineLock; }

private:
    enum class Path { kOwner, kUi };

    // Handover (EngineCommands.cpp).
    bool onAudioThread() const;
    void enterAudioCall();
    uint32_t nextSeq();
    void pushCommand(uint32_t kind, const void* first, uint32_t firstBytes, const void* second = nullptr,
                     uint32_t secondBytes = 0);
    void settle();
    bool audioIdle();
    void drainCommands();
    void applyCommand(const CommandRing::Header& h);
    void reflect(SharedCell& cell, uint32_t bits);
    void reflectParameter(int32_t index);
    void publishProgram(uint32_t seq, int32_t program);

    // Engine owner operations (EngineCommands.cpp).
    void ownerSetProgram(int32_t program);
    void ownerController(int32_t controller, int32_t value);
    void ownerBend(int32_t lsb, int32_t msb, bool showOnWheel);
    void ownerNote(int32_t status, int32_t note, int32_t velocity);
    void ownerMidi(uint8_t status, uint8_t data1, uint8_t data2);

    // MIDI intake and block scheduling (MidiIntake.cpp). Audio thread only.
    void queueEvent(const QueuedNote& event, bool owned);
    void overflowEvent(const QueuedNote& event);
    void applyDeferred();
    void runBlock(float* const outputs[2], int32_t frames, bool accumulate);
    void renderPart(float* const outputs[2], int32_t position, int32_t frames, bool accumulate);
    void audioCall(float** outputs, int32_t frames, bool accumulate);

    // Shadow state: readable at once by every thread.
    SharedCell paramMirror[kParamStoreSize];
    SharedCell programCell;
    SharedCell polyphonyCell, bendRangeCell, keptACell, keptBCell, optionCell;

    // Non-audio threads, under uiMutex.
    std::mutex uiMutex;
    uint32_t commandSeq = 0;
    ProgramRecord shadowBank[kNumPrograms];
    uint32_t seenAudioCalls = 0;
    std::chrono::steady_clock::time_point lastAudioSeen{}, lastLook{};
    std::unique_ptr<uint8_t[]> chunkBuffer;  // kChunkSize; valid until the next getChunk

    CommandRing ring;
    EngineLock engineLock;
    std::atomic<std::thread::id> audioThread{};
    std::atomic<uint32_t> audioCalls{0};

    // Engine owner only.
    uint32_t applyingSeq = 0;  // the UI command being applied; 0 for changes of the owner's own

    // Audio thread only: what did not fit the queue while the engine was taken.
    struct Overflow {
        bool any = false;
        std::bitset<128> noteOffs;
        std::bitset<kParamStoreSize> params;
        float paramValues[kParamStoreSize] = {};
        int32_t program = -1;
        int32_t bendLsb = -1, bendMsb = -1;
        bool bendShowOnWheel = true;
        int32_t sustain = -1;
        bool allNotesOff = false;
    } overflow;
    std::unique_ptr<float[]> scratchLeft, scratchRight;  // kAccumulatePiece each, for the accumulating call
};
