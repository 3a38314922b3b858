// Ids of the library's string table (the shortening sentences). A translated
// resource library carries the same ids.
#pragma once

#define IDS_TRUNCATED_MODEL 1
#define IDS_TRUNCATED_PIECE 2
#define IDS_TRUNCATED_STYLE 3
#define IDS_TRUNCATED_NOTCH_TABLE 4
#define IDS_TRUNCATED_MARKER 5
#define IDS_TRUNCATED_RULE_TABLE 6
#define IDS_TRUNCATED_DIGITIZE_DATA 7
