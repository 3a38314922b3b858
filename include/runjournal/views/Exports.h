// Kept for hosts written against 1.0, which include "views/Exports.h": the
// declarations are in "formats/Exports.h".
#pragma once

#include "formats/Exports.h"
