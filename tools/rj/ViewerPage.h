// The viewer's page template (from viewer/), embedded at build time. It holds
// the placeholders @NONCE@, @TITLE@, @DATA@ (before
// the script) and @LATE@ (after it).
#pragma once

#include <cstddef>

extern const char kViewerPage[];
extern const std::size_t kViewerPageSize;
