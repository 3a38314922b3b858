// Kept for hosts written against 1.0, which include "views/RunDiff.h": the
// declarations are in "diff/RunDiff.h".
#pragma once

#include "diff/RunDiff.h"
