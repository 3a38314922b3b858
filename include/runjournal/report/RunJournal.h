// RunJournal: one processing log, kept as a tree of LogItems.
//
// The report holds its root, every other item in one array (the item at
// position i has index i), an open-item cursor that places new items and
// messages, and while it listens to the companion library, its hook.
//
// Items never move: each is built in place in a block of the report's array,
// and blocks are neither moved nor freed until Clear(), an assignment of the
// whole report or its destruction. A reference or pointer returned by
// AddItem, OpenItem, GetItem, GetCurrentItem, OpenShortenedItem or the
// navigation members therefore stays valid, naming the same item, however
// many items are added later, until one of those three; so do indices.
#pragma once

#include "journal/JournalLoadInfo.h"
#include "platform/CString.h"
#include "platform/Export.h"
#include "report/BlockArray.h"
#include "report/Fields.h"
#include "report/ItemScope.h"
#include "report/ItemTimes.h"
#include "report/LogItem.h"
#include "tessel/TesselDll.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

struct _NET_RunJournal;
class ReportLock;
namespace runjournal::journal {
class ReportJournal;
}
namespace runjournal::itemblocks {
struct ItemExtras;
struct WideValues;
} // namespace runjournal::itemblocks
namespace runjournal::detail {
class FieldTable;
// Defined by report/Format.h, which a host includes to log formatted messages.
template <typename Format, typename Enable = void> struct MessageFormatter;
struct FormattedMessage;
} // namespace runjournal::detail

class RJ_API RunJournal {
public:
    // Builds a report with an empty tree; it becomes the active report.
    RunJournal(const std::string& descr = "");
    // A copy's root and items name the copy as their report; the copy starts
    // unhooked. The active report does not change.
    RunJournal(const RunJournal& other);
    // Releases this report's own hook, then takes the root, the items and the
    // cursor of `other` as a copy does. The active report does not change.
    RunJournal& operator=(const RunJournal& other);
    // Takes the root, the items, their times and the cursor of `other`,
    // which is left with no items and nothing open, and keeps its hook. The
    // new report starts unhooked; if `other` was the active report, this one
    // is now.
    RunJournal(RunJournal&& other) noexcept;
    // Releases this report's own hook, then takes `other`'s contents as the
    // move constructor does.
    RunJournal& operator=(RunJournal&& other) noexcept;
    // Ends a hook that is still held, then frees the items. If this report is
    // the active one, no report is active afterwards.
    ~RunJournal();

    // The report most recently constructed, cleared, opened into or given a
    // shortened item. Throws std::logic_error when no such report is alive.
    static RunJournal& GetActive();

    // The library's version, "major.minor.patch.tweak" ("1.0.0.0"): the
    // version of the file actually loaded, which may be newer than the
    // headers a host was built with.
    static const char* GetLibraryVersion();

    int GetItemCount() const;
    // -1 gives the root, 0 .. GetItemCount() - 1 the item at that position;
    // any other index throws std::out_of_range.
    LogItem& GetItem(int idx);
    const LogItem& GetItem(int idx) const;
    int GetCurrentItemIndex() const;
    LogItem& GetCurrentItem();
    const LogItem& GetCurrentItem() const;
    // When the item with index `idx` was added and when the cursor left it;
    // -1 gives the root. Any other index throws std::out_of_range.
    ItemTimes GetItemTimes(int idx) const;

    // Adds an item below `parentIdx` (-1 for the top level) without opening
    // it. A description longer than 20 bytes of a MODEL, STYLE, PIECE,
    // RULE_TABLE, NOTCH_TABLE, MARKER or DIGITIZE_DATA item is shortened
    // instead (see OpenShortenedItem) to its first 20 bytes, or to its whole
    // characters within 20 bytes when it is valid UTF-8, so that the text
    // stays valid UTF-8: that item hangs below the open item,
    // whatever `parentIdx` says, and is opened. On the plain path a parent
    // index that names neither the root nor an item throws std::out_of_range
    // and nothing changes.
    LogItem& AddItem(int parentIdx, const std::string& descr, LogItem::Type type,
                     LogItem::Status status, LogItem::Saved saved);
    // AddItem below the open item.
    LogItem& AddItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                     LogItem::Saved saved);
    // Adds an item below the open item and opens it; this report becomes the
    // active report.
    LogItem& OpenItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                      LogItem::Saved saved);
    // The same with the text of `descr` up to its first NUL.
    LogItem& OpenItem(const CString& descr, LogItem::Type type, LogItem::Status status,
                      LogItem::Saved saved);
    // Moves the cursor to the open item's parent; false when nothing is open.
    bool CloseItem();
    // Removes every item, closes everything, zeroes the root's counts and
    // makes this report the active report. The root's description, type,
    // status and saved state, its fields, and the hook, stay.
    void Clear();

    // Hangs a MESSAGE item with `text` and `status` below the nearest item
    // of the open path whose type is `type` (for UNKNOWN and MESSAGE: the
    // nearest that is not a message), or below a new empty item of `type`
    // added below the open item. Always returns false.
    bool AddMsg(const std::string& text, LogItem::Status status, LogItem::Type type);
    void Error(const std::string& text, LogItem::Type type);
    void Warning(const std::string& text, LogItem::Type type);
    void Info(const std::string& text, LogItem::Type type);
    // The same with the text of `text` up to its first NUL.
    void Error(const CString& text, LogItem::Type type);
    void Warning(const CString& text, LogItem::Type type);
    void Info(const CString& text, LogItem::Type type);

    // Adds an item named `shortDescr` below the open item, opens it, makes
    // this report active and hangs below it a WARNING in the string table's
    // sentence for `type` saying that `fullDescr` was shortened to
    // `shortDescr`. Returns the new item.
    LogItem& OpenShortenedItem(const std::string& shortDescr, const std::string& fullDescr,
                               LogItem::Type type, LogItem::Status status, LogItem::Saved saved);

    // Builds the text form of the whole report and discards it.
    void Dump();

    // Builds the OM version of this report into `out`, a different report.
    // False, changing nothing, when `out` is this report.
    bool CreateOMVersion(RunJournal& out);
    bool CreateOMVersion(RunJournal& out) const;

    // Starts (true) or ends (false) listening to the companion library: its
    // warnings and errors become messages below this report's open item.
    // Always returns true.
    bool HookToTesselDll(bool hook);
    // Turns one companion-library report into a message: LEVEL_WARNING gives
    // a WARNING, LEVEL_ERROR a FATAL message; other levels are ignored. A
    // null text gives an empty message.
    void TesselDllReportCallback(TesselDll::HookReport::Level level, const char* text);

    // Fields (report/Fields.h): named values beside an item's description.
    // Set on an item with LogItem::SetField, or on a message as it is added:

    // Error, Warning and Info with fields; they return the message.
    LogItem& Error(const std::string& text, LogItem::Type type, runjournal::Fields fields);
    LogItem& Warning(const std::string& text, LogItem::Type type, runjournal::Fields fields);
    LogItem& Info(const std::string& text, LogItem::Type type, runjournal::Fields fields);
    // The fields of the item with index `idx` (-1: the root) in the order
    // their keys were first set; any other index throws std::out_of_range.
    runjournal::Fields GetItemFields(int idx) const;

    // Formatted messages: report.Warning(LogItem::PIECE, "gap of {:.2f} mm at
    // point {}", gap, point) formats with fmt and keeps each argument as a
    // field (arg0, arg1, ... or the name given with fmt::arg) and the format
    // string as the field "rj.format". Needs #include "report/Format.h".
    template <typename Format, typename... Args>
    LogItem& Error(LogItem::Type type, const Format& format, const Args&... args) {
        return runjournal::detail::MessageFormatter<Format>::Add(*this, LogItem::FATAL, type,
                                                                 format, args...);
    }
    template <typename Format, typename... Args>
    LogItem& Warning(LogItem::Type type, const Format& format, const Args&... args) {
        return runjournal::detail::MessageFormatter<Format>::Add(*this, LogItem::WARNING, type,
                                                                 format, args...);
    }
    template <typename Format, typename... Args>
    LogItem& Info(LogItem::Type type, const Format& format, const Args&... args) {
        return runjournal::detail::MessageFormatter<Format>::Add(*this, LogItem::INFO, type, format,
                                                                 args...);
    }

    // Opens an item as OpenItem does and returns the scope that closes it
    // (report/ItemScope.h): auto step = report.Open("Import", LogItem::ACTIVITY);
    runjournal::ItemScope Open(const std::string& descr, LogItem::Type type,
                               LogItem::Status status = LogItem::INFO,
                               LogItem::Saved saved = LogItem::NONE);

    // The journal: a file on disk that follows the report.

    // Creates the file at `path`, which must not exist, writes the report
    // as it stands, and from then on records every change made through the
    // public interface before the call that makes it returns, so that the
    // file survives the process being killed. Stops a journal this report
    // had. Throws std::filesystem::filesystem_error naming the path and the
    // error (EEXIST for a path that exists); the report is unchanged.
    void StartJournal(const std::string& path);
    // Writes the end mark and closes the file; nothing without a journal.
    // The destructor does the same.
    void StopJournal();
    // Puts everything recorded so far on stable storage, so that it
    // survives a crash of the machine too. Nothing without a journal.
    void SyncJournal();
    // Why the journal stopped by itself (the disk full, the file too large),
    // else no error. A failing write never fails a logging call: the report
    // goes on in memory and the file keeps every record before the failure.
    std::error_code JournalError() const;
    // Rebuilds a report from a journal: the same items with every field,
    // times, counts and cursor. A torn end (what a crash leaves) is dropped
    // and reported in `info`. Throws std::filesystem::filesystem_error when
    // the file cannot be read, and JournalFormatError naming the path, the
    // offset and the fault for a file that is not a journal, of a newer
    // format, or damaged before its end (unless info->salvage is set: then
    // the report holds what came before the damage).
    static RunJournal LoadJournal(const std::string& path, JournalLoadInfo* info = nullptr);

private:
    friend struct LogItemAccess;
    friend struct _NET_RunJournal; // builds its working report as a quiet one
    friend class ReportLock;       // report/detail/ReportLock.h
    friend class LogItem;          // its fields live here
    friend class runjournal::ItemScope;
    friend struct runjournal::detail::FormattedMessage; // adds what report/Format.h formats

    // The copy and move constructors, holding `other`'s lock.
    RunJournal(const RunJournal& other, const ReportLock& lockOfOther);
    RunJournal(RunJournal&& other, const ReportLock& lockOfOther) noexcept;
    // With `quiet`, a working report that never becomes the active report.
    struct Quiet {
        bool quiet;
    };
    RunJournal(const std::string& descr, Quiet quiet);

    void AdoptItems(); // points the root and every item at this report
    void TakeContentsOf(RunJournal& other) noexcept;
    // Puts the cursor on the item with index `idx`, just added, which is open
    // from now on.
    void MoveCursorOnto(int idx);
    void SetItemTimes(int idx, ItemTimes times); // for the OM version
    // The times of the item at `position` (-1: the root), which exists.
    ItemTimes TimesAt(int position) const;
    // Stores `times` as the times of the item at `position`, which exists.
    void PutTimes(LogItem& item, int position, ItemTimes times);
    // The values of items that do not fit them; made on first use.
    runjournal::itemblocks::ItemExtras& Extras();
    // Copies the items of `from` into `to`, which is empty; gives the copy
    // of what `from` keeps beside them.
    static runjournal::itemblocks::ItemExtras* CopyItems(const RunJournal& from,
                                                         runjournal::BlockArray<LogItem>& to);
    // Frees the item blocks of ended reports that are kept for the next
    // reports (report/ItemBlocks.cpp).
    static void ReleaseFreeItemBlocks() noexcept;
    // Keeps the wide values of the item just added at `idx`; on failure the
    // item is taken back.
    void NoteWide(int idx, runjournal::itemblocks::WideValues values);
    // The index of the item stored at `item`: -1 for the root, its position
    // for an item of the array, kNotStored for any other address (a copy).
    // Constant time: an item stored here sits at the position its index names.
    int PositionOf(const LogItem* item) const;
    static constexpr int kNotStored = -2;
    void AppendAsItStands(LogItem&& item, ItemTimes times); // no journal is told
    // Hands the report as it stands to `journal`: its snapshot.
    void WriteSnapshot(runjournal::journal::ReportJournal& journal) const noexcept;
    // Ends the journal, if there is one, keeping why it stopped by itself.
    void EndJournal() noexcept;
    // The active report (report/ActiveReport.cpp): this report becomes it
    // at `now` (the item clock's time of the call); this report, going, is
    // named nowhere; this report takes other's place.
    void MakeActive(std::int64_t now);
    void ForgetActive() noexcept;
    void TakeActiveFrom(const RunJournal& other) noexcept;
    // The adding members' work, on texts of their own: AddItem,
    // OpenItem, OpenShortenedItem and AddMsg.
    // A new item gets `times`, or else the clock's time now.
    LogItem& PlaceItem(int parentIdx, std::string&& descr, LogItem::Type type,
                       LogItem::Status status, LogItem::Saved saved,
                       const ItemTimes* times = nullptr);
    LogItem& OpenPlacedItem(std::string&& descr, LogItem::Type type, LogItem::Status status,
                            LogItem::Saved saved);
    LogItem& PlaceShortenedItem(std::string&& shortDescr, std::string&& fullDescr,
                                LogItem::Type type, LogItem::Status status, LogItem::Saved saved);
    LogItem& PlaceMessage(std::string&& text, LogItem::Status status, LogItem::Type type);
    // A message with `count` fields, given as `fields` or else as `args`.
    LogItem& PlaceMessageWithFields(std::string&& text, LogItem::Status status, LogItem::Type type,
                                    const runjournal::Field* fields,
                                    const runjournal::detail::FieldArg* args, std::size_t count);
    // A formatted message (report/Format.h): its text and its fields.
    LogItem& PlaceFormattedMessage(std::string_view text, LogItem::Status status,
                                   LogItem::Type type, const runjournal::detail::FieldArg* fields,
                                   std::size_t count);
    // A formatted message whose text can be made when it is first read
    // (report/Format.h): added with its fields packed and its text unmade;
    // null, adding nothing, when it is to be formatted now: the report has a
    // journal (which records texts as they are logged), its signature does
    // not allow it, or the host's fmt is another than the library's.
    LogItem* PlaceDeferredMessage(LogItem::Status status, LogItem::Type type,
                                  std::string_view pattern,
                                  const runjournal::detail::FieldArg* args, std::size_t count,
                                  int fmtVersion);
    // Makes the text of the item with index `idx` if it is unmade
    // (LogItem::GetDescr); MakeDeferredTexts, of every such item. Logically
    // const: an unmade text reads as the text made.
    void MakeDeferredText(int idx) const;
    void MakeDeferredTexts() const;
    // The item with index `idx` gets a text of its own: its text is no
    // longer made from its fields.
    void ForgetDeferredText(int idx) noexcept;
    // Closes the item with index `idx` and what is open below it, if it is
    // open; nothing otherwise.
    void CloseThrough(int idx);
    // Sets one field of the item with index `idx`, under the report's lock.
    void SetItemField(int idx, std::string_view key, runjournal::FieldValue&& value);
    // The fields, made when the first is set.
    runjournal::detail::FieldTable& FieldTableToSet();
    // Appends an item below `parentIdx`, which the caller has checked, with
    // no shortening: the one place where items are made.
    LogItem& AppendItem(int parentIdx, std::string&& descr, LogItem::Type type,
                        LogItem::Status status, LogItem::Saved saved,
                        const ItemTimes* times = nullptr);
    // Appends the item `build(slot)` builds at `slot`, with `times`, as the
    // item with the next index below `parentIdx`; no observer is told.
    template <typename Build> LogItem& Append(int parentIdx, ItemTimes times, Build&& build);
    // How an item added below `parentIdx` keeps the items' order.
    enum class Placing { IN_ORDER, SIDE_ITEM, OUT_OF_ORDER };
    Placing PlacingBelow(int parentIdx) const;
    // Puts the cursor on `idx` as a journal read back says (not telling the
    // journal).
    void PlaceCursor(int idx);

    LogItem m_RootItem;
    runjournal::BlockArray<LogItem> m_Items;
    ItemTimes m_RootTimes;
    int m_CurrentItemIdx;
    // Whether the items stand in depth-first order, apart from side items:
    // every other item was added below the last of them or one of its
    // ancestors, at or below the open item, and nothing was added below a
    // side item. A side item is one added below an ancestor of the open item
    // (a message placed up the open path); the walks read such a report in
    // index order and visit each side item among its parent's sub-items.
    bool m_DepthFirst;
    int m_LastInOrderIdx;                    // the last item that is not a side item
    std::vector<std::int32_t> m_SideItemIdx; // ascending
    // Set and cleared by the host's calls only; read by the lock.
    std::atomic<TesselDll::HookReport*> m_pHookReport;
    // The report's lock (report/detail/ReportLock.h): held by companion reports,
    // and by the report's operations while hooked; the thread holding it and
    // how often, so that operations calling one another take it once.
    mutable std::mutex m_Mutex;
    mutable std::atomic<const void*> m_MutexOwner{nullptr};
    mutable int m_MutexDepth = 0;
    bool m_Quiet; // never the active report: the export's working report
    // The journal, while there is one (owned): the report hands it every
    // change, as values, under the report's lock rule.
    runjournal::journal::ReportJournal* m_pJournal = nullptr;
    std::error_code m_JournalError; // of the last journal, once stopped
    // The items' fields (report/detail/FieldTable.h); null until the first is set.
    runjournal::detail::FieldTable* m_pFields = nullptr;
    // Times and values that do not fit an item (report/detail/ItemBlocks.h);
    // null until the first.
    runjournal::itemblocks::ItemExtras* m_pExtras = nullptr;

    // The active report as a thread without a share of its own chose it (its
    // share could not be allocated; report/ActiveReport.cpp).
    static std::atomic<RunJournal*> m_ActiveRunJournal;
};
