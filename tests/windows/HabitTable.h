// What both host-habits tables (HostHabits.cpp for VST 2.4, ClapHabits.cpp
// for CLAP) share: a habit fails by require(), and the table runs habit by
// habit, each failure caught and written down, never across the plug-in.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace habits {

struct Failed {
    std::string reason;
};

inline void require(bool condition, const std::string& reason) {
    if (!condition) throw Failed{reason};
}

// Each habit of the table (name, run(context)) in turn, one line per habit to log ("holds: ...",
// "FAILS: ... (why)", or "skipped (why): ..." when skip(habit) gives a reason). Empty when all hold,
// else the reasons, separated by "; ".
template <typename Habit, size_t N, typename Context, typename Skip>
std::string runTable(const Habit (&table)[N], Context& context, std::FILE* log, Skip skip) {
    std::string failures;
    int failed = 0;
    for (const Habit& habit : table) {
        if (const char* why = skip(habit)) {
            if (log) std::fprintf(log, "skipped (%s): %s\n", why, habit.name);
            continue;
        }
        std::string reason;
        try {
            habit.run(context);
        } catch (const Failed& f) {
            reason = f.reason;
        }
        if (log)
            std::fprintf(log, "%s: %s%s\n", reason.empty() ? "holds" : "FAILS", habit.name,
                         reason.empty() ? "" : (" (" + reason + ")").c_str());
        if (!reason.empty()) failures += (failed++ ? "; " : "") + reason;
    }
    return failures;
}

}  // namespace habits
