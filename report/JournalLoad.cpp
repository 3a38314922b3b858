// Loading a report from its journal file.
#include "journal/detail/JournalReader.h"
#include "platform/detail/MappedFile.h"
#include "report/RunJournal.h"

RunJournal RunJournal::LoadJournal(const std::string& path, JournalLoadInfo* info) {
    const MappedFile file(path, MappedFile::Access::READ_ONLY);
    return ReadJournal(file.Data(), file.Size(), path, info);
}
