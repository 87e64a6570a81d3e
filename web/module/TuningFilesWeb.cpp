// The page reads no files: a tuning comes with a state the page loads.
#include "TuningFiles.h"

tuning::Parsed<tuning::Tuning> readTuningFiles(const std::string& scalePath, const std::string&) {
    tuning::Parsed<tuning::Tuning> refused;
    refused.error = scalePath + ": the page reads no files";
    return refused;
}
