// What the LV2 fuzzer and its seed writer share: a URID map of fixed ids (the
// seeds carry them; the plug-in's own URIs follow in the order it maps them) and the layout of an input.
//   byte 0     what the state holds: see StateKind
//   bytes 1-2  the state property's size (little-endian)
//   byte 3     bit 0: the port's atom is no sequence; bit 1: beat time; bit 2: the
//              buffer only 4-byte aligned
//   byte 4     added to the sequence's true size, as a signed byte
//   byte 5, 6  the first and second block: 1 + 4 * byte frames (second: none if 0)
//   then       the state property's bytes (kinds that take them), then the
//              sequence body's events, laid into the port as they are
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Lv2Layout.h"

namespace lv2fuzz {

enum StateKind : uint8_t {
    noState,
    restingChunk,    // the resting state's chunk, cut to the size (0: whole)
    bytesAsChunk,    // the input's bytes as an atom:Chunk
    bytesWrongType,  // the input's bytes as an atom:String
    programInt,      // the program property as atom:Int of the given size
    programLong,     // as atom:Long of the given size
    kindCount
};
constexpr size_t kHeader = 7;

class UridMap {
public:
    UridMap() {
        for (const char* uri :
             {LV2_MIDI__MidiEvent, LV2_ATOM__Sequence, LV2_ATOM__Chunk, LV2_ATOM__Int, LV2_ATOM__Long,
              LV2_ATOM__beatTime, LV2_ATOM__frameTime, LV2_ATOM__Object, LV2_ATOM__Blank, LV2_ATOM__Float,
              LV2_ATOM__String, LV2_ATOM__eventTransfer, lv2layout::kChunkUri, lv2layout::kProgramUri,
              LV2_LOG__Error, LV2_LOG__Note, LV2_LOG__Trace, LV2_LOG__Warning})
            id(uri);
        feature.handle = this;
        feature.map = [](LV2_URID_Map_Handle h, const char* uri) {
            return static_cast<UridMap*>(h)->id(uri);
        };
    }
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    // Ids count from 1 in the order first asked; map time only.
    LV2_URID id(const char* uri) {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }

    LV2_URID_Map feature;

private:
    std::vector<std::string> uris;
};

}  // namespace lv2fuzz
