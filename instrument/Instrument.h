// The instrument core every face (a plug-in format, the standalone, the
// browser build) drives: the parameter store and its one road into the
// engine, programs and the bank, the state, MIDI intake with sample-accurate
// slices, and the panel's link. Plain C++, no plug-in format in it.
//
// Threads: each call states who may make it. How calls from the host's
// threads reach the single-threaded engine: see Handover.h. The thread of
// the latest audio call (queueMidi, queueParameter, process) is the audio
// thread; calls made on it never lock, wait, allocate or call the system.
#pragma once

#include <bitset>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>

#include "EditorHooks.h"
#include "Handover.h"
#include "InstrumentListener.h"
#include "ParameterTable.h"
#include "PlayingState.h"
#include "StateChunk.h"
#include "SynthEngine.h"

constexpr int kParamStoreSize = kParamTableSize + 64;  // 129 values, indices 0..128
constexpr int kPitchWheelIndex = param::kPitchWheel;
constexpr int kPolyphonyIndex = param::kPolyphony;
constexpr int kBendRangeIndex = param::kBendRange;
constexpr int kStoreSettingCount = param::kBendRange + 1;  // 67: indices 0..66 hold what a panel shows
constexpr int kEventQueueCapacity = 4096;  // events between two audio calls before overflow handling
// Frames the accumulating process renders at a time into its scratch before
// adding them to the outputs. Blocks up to this size add exactly what the
// overwriting process writes; longer ones are rendered in more slices.
constexpr int kAccumulatePiece = 2048;
constexpr int kProgramNameChars = 24;  // characters of a program name hosts see and set

// An event waiting for the next audio call: notes (0x90, 0x80) and timed
// parameter changes with their frame offsets, other kinds only while the
// audio thread could not own the engine.
struct QueuedEvent {
    int32_t deltaFrames;  // frame offset within the coming block, as given
    uint8_t status;       // 0x90, 0x80, kTimedParameter; deferred: 0xB0, 0xC0, 0xE0, kDeferred...
    uint8_t note;         // data byte 1
    uint8_t velocity;     // data byte 2
    int16_t index;        // parameter or program index
    float value;          // parameter value
};

// Why a state was or was not taken.
struct StateLoad {
    bool loaded = false;
    const char* reason = "";  // one line saying why, when refused; empty when loaded
};

class Instrument {
public:
    static constexpr uint8_t kDeferredParameter = 0x01;
    static constexpr uint8_t kDeferredProgram = 0x02;
    static constexpr uint8_t kDeferredWheelBend = 0x03;  // note = LSB, velocity = MSB
    static constexpr uint8_t kTimedParameter = 0x04;     // cuts the block at its offset
    static constexpr uint8_t kTimedPedal = 0x05;         // the sustain pedal (velocity = value), as a note is

    Instrument();
    virtual ~Instrument();
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // --- Parameters and programs. Any thread; on the audio thread they
    // neither lock nor wait. Indices: 0..58 the host parameters, 64 the
    // wheel, 65 polyphony and 66 bend range (n x 0.01), up to 128 stored.
    // Non-finite values and other indices are ignored; others are held to
    // their range (heldValue) where they enter.
    void setParameter(int32_t index, float value);  // host automation: acts before the coming block
    float parameter(int32_t index) const;
    void setProgram(int32_t program);  // 0..95; others select nothing
    int32_t program() const;
    // The engine's voice count and bend range in semitones. Any thread.
    int32_t polyphony() const { return polyphonyCell.asInt(); }
    int32_t bendRange() const { return bendRangeCell.asInt(); }

    // --- Non-audio threads: these take the UI mutex.
    void setSampleRate(float rate);  // non-finite or <= 0 is ignored
    // The current program's name, cut at kProgramNameChars.
    void setProgramName(const char* name);
    // Program 0..95's name into text (size bytes, terminated, at most size - 1
    // characters); false and text untouched for another program.
    bool programName(int32_t program, char* text, size_t size);
    // The current program's record copied over destination 0..95.
    bool copyProgram(int32_t destination);
    // The whole state: kChunkSize bytes, valid until the next saveState. The
    // live values are stored into the current program first.
    size_t saveState(const uint8_t*& data);
    // Reads every layout saveState ever wrote; a short state loads its whole
    // records. Refused (and nothing changed) when there is no header.
    StateLoad loadState(const uint8_t* data, size_t size);
    // The factory's record over the current program's (revertProgram) or the
    // whole factory bank over the bank (revertBank); the current program is
    // selected again, so its factory sound plays at once. Voices, bend range
    // and the current program's number stay.
    void revertProgram();
    void revertBank();

    // --- Audio thread only: the coming block's events, then the block.
    // Every audio call makes its thread the audio thread; a face whose audio
    // callback starts with other calls (host automation) makes this one first.
    void claimAudioThread() { enterAudioCall(); }
    // A note (0x8n, 0x9n) cuts the block at frame; controllers (0xBn),
    // program changes (0xCn) and bend (0xEn) act at once; other messages,
    // messages shorter than their kind and messages with a data byte above
    // 127 are ignored. Offsets outside the block count as its first or last frame.
    void queueMidi(int32_t frame, const uint8_t* bytes, uint32_t size);
    // A parameter change at frame: the block is cut there, as for a note.
    void queueParameter(int32_t frame, int32_t index, float value);
    // frames of output, overwriting (process) or added to what outputs hold
    // (processAdding). Null outputs or frames <= 0 render nothing.
    void process(float* const outputs[2], int32_t frames);
    void processAdding(float* const outputs[2], int32_t frames);

    // A finite value of index as the store takes it: 0..highestValue (1;
    // "EG3-Slp" 2), polyphony 1..20 voices and bend range 1..12 semitones
    // (n x 0.01; a count outside is held to its nearest end's step). Values
    // in range come back unchanged. Any thread; pure.
    static float heldValue(int32_t index, float value);

    // --- The texts a host or a panel shows. Any thread; pure. Each writes
    // at most its longest text by design and a terminator, whatever the value.
    static constexpr int kLongestNameText = 10;   // characters: "Dual Voice"
    static constexpr int kLongestValueText = 12;  // characters: "12 semitones"
    // The parameter's name into text; empty for an index without one.
    static void parameterName(int32_t index, char* text, size_t size);
    // The panel's text with its unit for value 0..1 of index.
    static void parameterText(int32_t index, float value, char* text, size_t size);
    // Typed text back to a value 0..1: a number in the text's unit (the unit
    // may be left out; "1.2 s", "1200 ms", "2 kHz" and "+7" read as meant).
    // False, and value untouched, for text that names no number.
    static bool parseParameterText(int32_t index, const char* text, float& value);
    // Steps of a stepped parameter (a switch has 1, a Semi knob 24); 0 for continuous.
    static int32_t parameterSteps(int32_t index);
    // The fixed controller map: the parameter MIDI controller 0..127 drives
    // (-1 for none), and the controller listed for host parameter 0..58.
    int32_t parameterOfController(int32_t controller) const;
    int32_t controllerOfParameter(int32_t index) const;

    // --- What a player sets (Playing.cpp), saved with the state: controllers
    // taught from the panel, the sustain pedal option, the tuning. Any
    // thread (the audio thread's pedal option acts at its next block), but
    // setTuning and tuningName: non-audio threads.
    // The next learnable controller moved (on any channel) drives host
    // parameter index 0..58 from then on, before the fixed map, and moves it
    // at once; a new request replaces a pending one.
    void learnController(int32_t index);
    void cancelLearn();
    int32_t learningParameter() const { return learnTarget.load(std::memory_order_relaxed); }  // -1 if none
    void forgetController(int32_t index);            // the controller taught to index, if any
    void resetControllerMap();                       // every taught controller
    int32_t learnedController(int32_t index) const;  // the controller taught to index, or -1
    void setSustainPedalOn(bool on);                 // off: the pedal is ignored, notes end at their note-off
    bool sustainPedalOn() const { return pedalOn.load(std::memory_order_relaxed); }
    // The pitch of every key and a name to show; null for 12-TET at A 440.
    void setTuning(const KeyPitches* pitches, const char* name);
    // The tuning's name into text (size bytes, terminated); empty for 12-TET.
    void tuningName(char* text, size_t size);

    // --- The panel's link (editor/ reaches the instrument through
    // PanelLink, which calls these). Panel's UI thread, never the audio thread.
    void setListener(InstrumentListener* listener) { panelListener = listener; }
    // A control moved: the store (and, for the wheel, the bend at once), then
    // the listener's performEdit.
    void panelEdit(int32_t index, float value);
    void panelBeginEdit(int32_t index);
    void panelEndEdit(int32_t index);
    void panelUpdateDisplay();
    bool panelResize(int32_t width, int32_t height);
    // The program rocker; neither wraps around.
    void previousProgram();
    void nextProgram();
    // The keyboard: velocity 0 releases.
    void playNote(int32_t key, int32_t velocity);
    // The wheel at position 0..1: index 64 and the engine's bend at once,
    // without moving the wheel a second time. Any thread.
    void setWheel(float position);

    // What the engine tells a panel (or a face standing in for one). Set it
    // while no other thread calls the instrument; null for none.
    void setEditorHooks(EditorHooks* hooks) { editorHooks = hooks; }

    // The one road into the store and the engine for a single value. Engine owner only.
    void applyParameter(int32_t index, float value);

    SynthEngine engine;
    ProgramRecord* programs;  // the engine's bank; engine owner only
    int8_t paramController[kHostParamCount];
    int8_t controllerParam[kMidiControllers];
    bool bendToEditor = true;     // incoming MIDI bend also moves the panel's wheel
    int32_t numQueuedEvents = 0;  // audio thread only

protected:
    // The engine's side of a block, where tests watch slices and notes.
    // Engine owner only. renderSlice: at most kMaxSlice frames, overwriting.
    virtual void renderSlice(int32_t frames, float* const outputs[2]);
    virtual void noteEvent(int8_t key, int8_t velocity, bool on);
    // Tests take the engine as a UI thread would, to see the audio side wait.
    EngineLock& engineOwnership() { return engineLock; }

private:
    // Under uiMutex: the shadow bank and these settings to the engine, the
    // current program selected again (with the next settle).
    void pushBank(const ChunkSettings& settings);
    ChunkSettings currentSettings() const;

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

    // What a player sets (Playing.cpp). controlledParameter: any thread;
    // learnFrom: audio thread, true when a pending learn took the controller.
    int8_t controlledParameter(int32_t controller) const;
    bool learnFrom(int32_t controller);
    PlayingSettings playingSettings();                                 // under uiMutex
    void applyPlayingSettings(const PlayingSettings& s, bool tuning);  // under uiMutex
    void ownerTuning(const CommandRing::Header& h);

    // MIDI intake and block scheduling (MidiIntake.cpp). Audio thread only.
    void queueEvent(const QueuedEvent& event, bool owned);
    void applyTimed(const QueuedEvent& e);  // engine owner
    void overflowEvent(const QueuedEvent& event);
    void applyDeferred();
    void runBlock(float* const outputs[2], int32_t frames, bool accumulate);
    void renderPart(float* const outputs[2], int32_t position, int32_t frames, bool accumulate);
    void audioCall(float* const outputs[2], int32_t frames, bool accumulate);

    EditorHooks* editorHooks = nullptr;
    InstrumentListener* panelListener = nullptr;
    std::unique_ptr<QueuedEvent[]> queuedEvents;  // kEventQueueCapacity; audio thread only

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
    std::unique_ptr<uint8_t[]> stateBuffer;  // kChunkSize; valid until the next saveState

    CommandRing ring;
    EngineLock engineLock;
    std::atomic<std::thread::id> audioThread{};
    std::atomic<uint32_t> audioCalls{0};

    // What a player sets: taught controllers and the pending learn on any
    // thread; the tuning's shadow under uiMutex.
    std::atomic<int8_t> learned[kMidiControllers];
    std::atomic<int32_t> learnTarget{-1};
    std::atomic<bool> pedalOn{true};
    bool tuned = false;
    KeyPitches tuningPitches{};
    char tuningLabel[kTuningNameSize] = {};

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
