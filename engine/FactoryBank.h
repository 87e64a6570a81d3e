// The factory bank of 96 programs, as the engine copies it at construction.
#pragma once

#include "ProgramRecord.h"

// 96 records; bytes after each name's terminator are zero. Any thread.
const ProgramRecord* factoryBank();
