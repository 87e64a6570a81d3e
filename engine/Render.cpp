// The render loop: slice pipeline and voice pass.
#include "Tarvik850.h"

#include <algorithm>

void Tarvik850::renderSlice(int32_t count, float* left, float* right) {
    std::fill_n(left, count, 0.0f);
    std::fill_n(right, count, 0.0f);
}
