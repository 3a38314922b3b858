// A shared object that the loader host opens after a staged copy of the
// library. It needs librunjournal.so.4, a name the copy already loaded
// answers to, so it runs against that copy and shows which sentences the
// copy's start-up chose.
#include "report/RunJournal.h"

#include <cstdio>

// Prints, for each shortening type in the order of the string table's ids,
// the warning that a 21-byte name of that type gets.
extern "C" __attribute__((visibility("default"))) void PrintShorteningWarnings() {
    const LogItem::Type types[] = {LogItem::MODEL,        LogItem::PIECE,  LogItem::STYLE,
                                   LogItem::NOTCH_TABLE,  LogItem::MARKER, LogItem::RULE_TABLE,
                                   LogItem::DIGITIZE_DATA};
    for (const LogItem::Type type : types) {
        RunJournal report;
        report.OpenItem(std::string("ABCDEFGHIJKLMNOPQRSTU"), type, LogItem::INFO, LogItem::NONE);
        std::printf("warning: %s\n", report.GetItem(1).GetDescr().c_str());
    }
}
