// The C interface's export for managed callers, and the OM version as a
// report of its own. An rj_export is a _NET_RunJournal seen through its C
// mirror, and an rj_record a _NET_LogItem; the assertions below keep the
// mirrors exact.
#include "capi/detail/Handle.h"
#include "views/NetRecords.h"

#include <cstddef>
#include <memory>

// Hands out C++ objects under C struct names without copying them, which works only while both
// layouts agree. The macro compares one field's offset and size on both sides, so a moved or
// resized field stops the build; a change of type that keeps both passes unnoticed. A field added
// to a record and its mirror needs its own line below. Exports and OM reports are each new objects
// owned by the caller.
#define RJ_SAME_FIELD(mirror, record, field)                                                       \
    static_assert(offsetof(mirror, field) == offsetof(record, field) &&                            \
                      sizeof(mirror::field) == sizeof(record::field),                              \
                  #mirror "::" #field " mirrors " #record "::" #field)

// Checked for the struct as a whole too, since a field appended on one side could leave the
// offsets below unchanged.
static_assert(sizeof(rj_record) == sizeof(_NET_LogItem), "rj_record mirrors _NET_LogItem");
static_assert(alignof(rj_record) == alignof(_NET_LogItem), "rj_record mirrors _NET_LogItem");
RJ_SAME_FIELD(rj_record, _NET_LogItem, m_Type);
RJ_SAME_FIELD(rj_record, _NET_LogItem, m_Idx);
RJ_SAME_FIELD(rj_record, _NET_LogItem, m_ParentIdx);
RJ_SAME_FIELD(rj_record, _NET_LogItem, m_Status);
RJ_SAME_FIELD(rj_record, _NET_LogItem, m_Saved);
RJ_SAME_FIELD(rj_record, _NET_LogItem, m_ErrorCount);
RJ_SAME_FIELD(rj_record, _NET_LogItem, m_WarningCount);
RJ_SAME_FIELD(rj_record, _NET_LogItem, m_Descr);

static_assert(sizeof(rj_export) == sizeof(_NET_RunJournal), "rj_export mirrors _NET_RunJournal");
static_assert(alignof(rj_export) == alignof(_NET_RunJournal), "rj_export mirrors _NET_RunJournal");
RJ_SAME_FIELD(rj_export, _NET_RunJournal, m_Success);
RJ_SAME_FIELD(rj_export, _NET_RunJournal, m_pItems);
RJ_SAME_FIELD(rj_export, _NET_RunJournal, m_ItemCount);

#undef RJ_SAME_FIELD

rj_status rj_export_build(const rj_report* report, rj_export** out_export) {
    if (report == nullptr || out_export == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        *out_export = reinterpret_cast<rj_export*>(new _NET_RunJournal(ReportOf(report)));
        return RJ_OK;
    });
}

rj_status rj_report_om_version(const rj_report* report, rj_report** out_report) {
    if (report == nullptr || out_report == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        // Held by a unique_ptr while it is filled, so an exception frees the partial report and
        // out_report stays untouched.
        std::unique_ptr<rj_report> om(new rj_report(""));
        ReportOf(report).CreateOMVersion(om->m_Report);
        *out_report = om.release();
        return RJ_OK;
    });
}

rj_status rj_export_release(rj_export* exp) {
    // Cast back to the type that new created, so that delete runs its destructor; a null handle is
    // accepted.
    delete reinterpret_cast<_NET_RunJournal*>(exp);
    return RJ_OK;
}
