// How tarvik-render finds a parameter or program the user named, for every format.
#pragma once

#include <string>
#include <vector>

// Exact name first, then a unique case-insensitive match, then a decimal index; -1 if none.
int findByName(const std::vector<std::string>& names, const std::string& nameOrIndex);
