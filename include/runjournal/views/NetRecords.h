// Fixed-layout records for managed callers.
//
// _NET_RunJournal holds the OM version of a report as a counted array of
// _NET_LogItem records: record 0 is the root, record k + 1 the OM item with
// index k. A record holds no pointers; the description lies in a 256-byte
// field, zero-padded, with no terminating zero when it fills the field.
#pragma once

#include "platform/Export.h"

#include <cstddef>
#include <cstdint>

class LogItem;
class RunJournal;

struct RJ_API _NET_LogItem {
    std::int32_t m_Type;
    std::int32_t m_Idx;
    std::int32_t m_ParentIdx;
    std::int32_t m_Status;
    std::int32_t m_Saved;
    std::int32_t m_ErrorCount;
    std::int32_t m_WarningCount;
    char m_Descr[256];

    _NET_LogItem();
    ~_NET_LogItem();
    _NET_LogItem(const _NET_LogItem&) = default;
    _NET_LogItem& operator=(const _NET_LogItem&) = default; // all 284 bytes

    // Back to the empty record: UNKNOWN, index 0, parent -1, INFO, NONE,
    // counts 0, description all zero bytes.
    void Clean();
    // Fills the record from one item.
    void Set(const LogItem& item);

private:
    friend struct _NET_RunJournal;
    // A record filled at once, for the export's own array: from one item, or
    // from the values of an item of the export's OM version (`descr` up to
    // its first zero byte).
    explicit _NET_LogItem(const LogItem& item);
    _NET_LogItem(std::int32_t type, std::int32_t idx, std::int32_t parentIdx, std::int32_t status,
                 std::int32_t saved, std::int32_t errorCount, std::int32_t warningCount,
                 const char* descr);
};

struct RJ_API _NET_RunJournal {
    bool m_Success;         // the OM version's root is INFO after its roll-up
    _NET_LogItem* m_pItems; // m_ItemCount records, owned
    std::int32_t m_ItemCount;

    // Exports the OM version of `report`, which is not changed. The active
    // report is the same before and after.
    explicit _NET_RunJournal(RunJournal& report);
    explicit _NET_RunJournal(const RunJournal& report);
    // Copies own their own array.
    _NET_RunJournal(const _NET_RunJournal& other);
    _NET_RunJournal& operator=(const _NET_RunJournal& other);
    ~_NET_RunJournal();

    // Releases the array; the record is empty (0, null, 0) afterwards.
    void Clean();

private:
    // How the constructor builds the array (views/NetRecords.cpp).
    struct Build;
};

static_assert(sizeof(_NET_LogItem) == 284, "_NET_LogItem is 284 bytes");
static_assert(alignof(_NET_LogItem) == 4, "_NET_LogItem is aligned to 4 bytes");
static_assert(offsetof(_NET_LogItem, m_Type) == 0, "layout");
static_assert(offsetof(_NET_LogItem, m_Idx) == 4, "layout");
static_assert(offsetof(_NET_LogItem, m_ParentIdx) == 8, "layout");
static_assert(offsetof(_NET_LogItem, m_Status) == 12, "layout");
static_assert(offsetof(_NET_LogItem, m_Saved) == 16, "layout");
static_assert(offsetof(_NET_LogItem, m_ErrorCount) == 20, "layout");
static_assert(offsetof(_NET_LogItem, m_WarningCount) == 24, "layout");
static_assert(offsetof(_NET_LogItem, m_Descr) == 28, "layout");

static_assert(offsetof(_NET_RunJournal, m_Success) == 0, "layout");
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "a 32- or 64-bit build");
static_assert(offsetof(_NET_RunJournal, m_pItems) == sizeof(void*), "layout");
static_assert(offsetof(_NET_RunJournal, m_ItemCount) == 2 * sizeof(void*), "layout");
static_assert(sizeof(_NET_RunJournal) == 3 * sizeof(void*),
              "12 bytes in 32-bit builds, 24 in 64-bit ones");
