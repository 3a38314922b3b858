// The one export macro of librunjournal.so. The library is built with hidden
// visibility; only declarations marked RJ_API are visible to hosts.
#pragma once

#define RJ_API __attribute__((visibility("default")))
