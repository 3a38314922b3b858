// The C interface's names of values and the library's version.
#include "capi/detail/Handle.h"

// The number is cast without a range check, here and in the three calls below, so one that matches
// no enumerator reaches the library's lookup as it is.
const char* rj_type_name(std::int32_t type) {
    return LogItem::GetTypeName(AsType(type));
}

const char* rj_text_form_type_name(std::int32_t type) {
    return LogItem::GetTextFormTypeName(AsType(type));
}

const char* rj_item_status_name(std::int32_t status) {
    return LogItem::GetStatusName(AsStatus(status));
}

const char* rj_saved_name(std::int32_t saved) {
    return LogItem::GetSavedName(AsSaved(saved));
}

const char* rj_version(void) {
    return RunJournal::GetLibraryVersion();
}
