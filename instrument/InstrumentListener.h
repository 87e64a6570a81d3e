// What a face hears of the panel's own edits, to tell its host. The
// instrument calls it only for edits made on the panel (through PanelLink),
// on the panel's UI thread, never on the audio thread; host automation and
// MIDI never reach it.
#pragma once

#include <cstdint>

class InstrumentListener {
public:
    virtual ~InstrumentListener() = default;
    // A gesture on parameter index starts, moves it to value 0..1, ends.
    // performEdit comes after the instrument has taken the value.
    virtual void beginEdit(int32_t /*index*/) {}
    virtual void performEdit(int32_t /*index*/, float /*value*/) {}
    virtual void endEdit(int32_t /*index*/) {}
    // The panel showed a program change: the host may refresh what it shows
    // of the programs and values.
    virtual void updateDisplay() {}
    // The open panel wants width x height pixels (a new zoom). True when the
    // host has made its window that size; false keeps the panel's size until
    // it opens again.
    virtual bool resizeWindow(int32_t /*width*/, int32_t /*height*/) { return false; }
};
