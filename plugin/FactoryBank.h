// The factory bank of 96 programs.
#pragma once

#include "ProgramRecord.h"

const ProgramRecord* factoryBank();
