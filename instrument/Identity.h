// Who the instrument is, as every face states it to its hosts and every host
// here states itself. The version comes from the project's one version number.
#pragma once

#include <cstdint>

#include "TarvikVersion.h"

namespace identity {

inline constexpr char kVendor[] = "Morvath Audio";
inline constexpr char kProduct[] = "Tarvik";
inline constexpr char kVersion[] = TARVIK_VERSION;
// The four characters Q, D, W, M, the first in the most significant byte.
constexpr int32_t kUniqueId = 0x5144574D;
// The version number a VST 2.4 host reads (effGetVendorVersion).
constexpr int32_t kVendorVersion = 1;

}  // namespace identity
