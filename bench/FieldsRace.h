// Fields in the paired rounds of runjournal_race: what setting a field on
// the item just added costs, without and with a journal, and a formatted
// warning against a plain one of the same text.
#pragma once

// Prints one JSON object: the seconds of every contender over `items`
// items (one field each) and as many warnings.
void RaceFields(int items, int rounds);
