// Formatted messages whose text is made when it is first read: adding one
// with its fields packed, making its text, and forgetting it when the item
// gets a text of its own.
//
// Making a text writes the item's description and its fields' mark from a
// reader (GetDescr, which takes no lock). A host uses a report from one
// thread at a time, and a companion report only appends messages with texts
// of their own: so the only writer that may run beside it is a companion
// report on another thread, and making the text holds the report's lock,
// which the companion report holds for its whole turn.
#include "report/RunJournal.h"

#include "report/detail/DeferredText.h"
#include "report/detail/FieldTable.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"

LogItem* RunJournal::PlaceDeferredMessage(LogItem::Status status, LogItem::Type type,
                                          std::string_view pattern,
                                          const runjournal::detail::FieldArg* args,
                                          std::size_t count, int fmtVersion) {
    const ReportLock lock(*this);
    if (m_pJournal != nullptr)
        return nullptr;
    runjournal::detail::FieldTable& table = m_pFields != nullptr ? *m_pFields : FieldTableToSet();
    const runjournal::detail::MessageSignatures::Found signature =
        table.SignatureOf(pattern, args, count, fmtVersion);
    if (!signature.deferred)
        return nullptr;
    LogItem& message = PlaceMessage(std::string(), status, type);
    const std::int32_t idx = static_cast<std::int32_t>(m_Items.size()) - 1; // the message's
    try {
        table.SetPacked(idx, signature.id, args, count);
    } catch (...) {
        // Without its fields, the message keeps its text made now.
        std::string text;
        if (table.FormatArgs(signature.id, args, text))
            LogItemAccess::DescrOf(message) = std::move(text);
        throw;
    }
    return &message;
}

void RunJournal::MakeDeferredText(int idx) const {
    const ReportLock lock(*this);
    if (m_pFields == nullptr || m_pFields->UnmadeText(idx) == nullptr)
        return;
    std::string text;
    if (!m_pFields->FormatUnmadeText(idx, text)) // it fitted when its signature was met
        text = m_pFields->UnmadeText(idx)->format;
    LogItemAccess::DescrOf(const_cast<LogItem&>(m_Items[static_cast<std::size_t>(idx)])) =
        std::move(text);
    m_pFields->MarkTextMade(idx);
}

void RunJournal::MakeDeferredTexts() const {
    const ReportLock lock(*this);
    if (m_pFields != nullptr)
        m_pFields->ForEachUnmadeText([this](std::int32_t idx) { MakeDeferredText(idx); });
}

void RunJournal::ForgetDeferredText(int idx) noexcept {
    if (m_pFields != nullptr)
        m_pFields->MarkTextMade(idx);
}

void LogItem::MakeDeferredDescr() const {
    if (m_Where < kRootItem) // an item of a report's array
        LogItemAccess::Report(*this)->MakeDeferredText(LogItemAccess::Idx(*this));
}

void LogItem::ForgetDeferredDescr() noexcept {
    if (m_Where < kRootItem)
        LogItemAccess::Report(*this)->ForgetDeferredText(LogItemAccess::Idx(*this));
}
