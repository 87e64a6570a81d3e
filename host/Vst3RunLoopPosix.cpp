#include <poll.h>

#include <algorithm>
#include <limits>

#include "Vst3Objects.h"

namespace hostkit {

void Vst3RunLoop::runOnce(int waitMs) {
    std::vector<pollfd> fds;
    for (const Handler& h : handlers) fds.push_back({h.fd, POLLIN, 0});
    const uint64_t now = nowMs();
    uint64_t next = now + static_cast<uint64_t>(std::max(waitMs, 0));
    for (const Timer& t : timers) next = std::min(next, t.dueMs);
    const int wait =
        static_cast<int>(std::min<uint64_t>(next > now ? next - now : 0, std::numeric_limits<int>::max()));
    if (poll(fds.data(), fds.size(), wait) > 0) {
        // A handler may unregister itself or another: work on a copy.
        const std::vector<Handler> current = handlers;
        for (size_t i = 0; i < fds.size() && i < current.size(); ++i)
            if ((fds[i].revents & POLLIN) != 0)
                vst3::vtableOf<v3_event_handler_cpp>(current[i].handler)
                    .handler.on_fd_is_set(current[i].handler, current[i].fd);
    }
    runTimers(nowMs());
}

}  // namespace hostkit
