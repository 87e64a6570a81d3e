#include <windows.h>

#include <algorithm>

#include "Vst3Objects.h"

namespace hostkit {

// Windows views run on the window's own messages; the loop only keeps time for timers a view may ask for.
void Vst3RunLoop::runOnce(int waitMs) {
    const uint64_t now = nowMs();
    uint64_t next = now + static_cast<uint64_t>(std::max(waitMs, 0));
    for (const Timer& t : timers) next = std::min(next, t.dueMs);
    if (next > now) Sleep(static_cast<DWORD>(next - now));
    runTimers(nowMs());
}

}  // namespace hostkit
