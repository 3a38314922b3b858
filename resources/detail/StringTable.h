// String tables: the library's own one and the layout a resource library
// exports. A resource library defines
//
//     extern "C" const RunJournalString RunJournalStringTable[];
//
// with default visibility, ending with {0, 0}.
#pragma once

struct RunJournalString {
    unsigned int id;
    const char* text;
};

// The library's own table, English (United States), ids 1 to 7; ends with {0, 0}.
extern const RunJournalString RunJournalOwnStringTable[];

// The text of `id` in `table`, read up to its first entry of id 0; null when
// the table has none.
const char* FindStringInTable(const RunJournalString* table, unsigned int id);
