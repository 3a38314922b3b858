// Where a long name is cut (internal).
#pragma once

#include <cstddef>
#include <string>

// The first `limit` bytes of `name`; when `name` is valid UTF-8, only its
// whole characters within `limit` bytes, so that the cut name is valid
// UTF-8 too. A name that is not valid UTF-8 is cut at `limit` bytes.
std::string CutName(const std::string& name, std::size_t limit);
