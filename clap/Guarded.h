// No exception crosses into the host: a call that throws answers as refused.
#pragma once

namespace clapface {

template <typename Result, typename Call>
Result guarded(Result refused, Call call) {
    try {
        return call();
    } catch (...) {
        return refused;
    }
}

}  // namespace clapface
