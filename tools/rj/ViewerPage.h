// The viewer's page template (from viewer/), embedded at build time. It holds
// the placeholders @NONCE@, @TITLE@ and @DATA@.
#pragma once

#include <cstddef>

extern const char kViewerPage[];
extern const std::size_t kViewerPageSize;
