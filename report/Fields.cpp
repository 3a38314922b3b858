// Fields on items and messages: the values, their table beside the items,
// and the members of LogItem and RunJournal that set and read them.
#include "report/Fields.h"

#include "report/RunJournal.h"
#include "report/detail/ChangeGroup.h"
#include "report/detail/FieldTable.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace runjournal {

// An integer beyond 2^53 in size may be rounded by the conversion to double. For a boolean or a
// text the result is false and `out` keeps its old value.
bool FieldValue::GetNumber(double& out) const {
    switch (GetKind()) {
    case Kind::INTEGER:
        out = static_cast<double>(GetInteger());
        return true;
    case Kind::REAL:
        out = GetReal();
        return true;
    default:
        return false;
    }
}

std::string FieldValue::ToString() const {
    switch (GetKind()) {
    case Kind::INTEGER:
        return std::to_string(GetInteger());
    case Kind::REAL: {
        // Infinities and NaN get fixed words, so the search for the shortest form below only meets
        // finite values, which can compare equal after being read back.
        const double value = GetReal();
        if (!std::isfinite(value))
            return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
        // The shortest form that reads back as the same double.
        char text[32];
        // 0.1 stops at precision 1 with "0.1"; 1.0 / 3 goes on to 16 digits. Seventeen digits
        // identify any IEEE double, so the last round leaves a correct text even without the
        // break. The longest such text, with sign, point and exponent, has 24 characters and fits
        // the buffer.
        for (int precision = 1; precision <= 17; ++precision) {
            std::snprintf(text, sizeof text, "%.*g", precision, value);
            if (std::strtod(text, nullptr) == value)
                break;
        }
        return text;
    }
    case Kind::BOOLEAN:
        return GetBoolean() ? "true" : "false";
    case Kind::TEXT:
        return GetText();
    }
    return std::string();
}

const char* FieldValue::GetKindName(Kind kind) {
    switch (kind) {
    case Kind::INTEGER:
        return "integer";
    case Kind::REAL:
        return "real";
    case Kind::BOOLEAN:
        return "boolean";
    case Kind::TEXT:
        return "text";
    }
    return "";
}

namespace detail {

// Whether messages of this signature may have their text made later is decided here, from the
// pattern and the first arguments met with it. PlaceDeferredMessage reads the answer from
// `deferred` and places nothing when it is false.
MessageSignatures::Found FieldTable::AddSignature(std::string_view pattern, const FieldArg* args,
                                                  std::size_t count, int fmtVersion) {
    MessageSignature signature;
    signature.format.assign(pattern.data(), pattern.size());
    signature.fmtVersion = fmtVersion;
    signature.args.reserve(count);
    // The text is made later by this library's fmt, so the host's version number must equal the
    // library's. Each further test is and-ed in: once false, the flag stays false.
    bool deferred = count <= kPackedArgs && fmtVersion == DeferredTextFmtVersion() &&
                    IsDeferrableFormat(pattern, count);
    for (std::size_t i = 0; i < count; ++i) {
        const FieldArg& arg = args[i];
        // A repeated key rules deferral out: with keys a, b, a, the third argument finds the first
        // one's key and clears the flag.
        const std::uint32_t key = KeyOf(arg);
        for (const MessageSignature::Arg& before : signature.args)
            deferred = deferred && before.key != key;
        deferred = deferred && arg.deferType != DeferType::NONE && key != FieldKeys::kFormat &&
                   key != FieldKeys::kFormatError;
        // The key's text is copied only for an argument that goes by name; otherwise the string
        // stays empty and `keyId` stands for the key.
        signature.args.push_back(MessageSignature::Arg{
            arg.deferType, arg.keyId,
            arg.keyId == FieldArg::kByName ? std::string(arg.key) : std::string(), key, arg.kind});
    }
    std::string text;
    // A trial run with the real arguments, skipped if deferral is already ruled out. Its text is
    // thrown away; only success counts, and MakeDeferredText relies on it.
    signature.deferred = deferred && FormatArgs(signature, args, text);
    // A signature that can't be deferred is added as well, with its flag false.
    return m_Signatures.Add(std::move(signature), args);
}

} // namespace detail

} // namespace runjournal

// If StoringReport gives no report, the value is dropped silently. The item is returned either
// way, so calls can be chained.
LogItem& LogItem::SetField(std::string_view key, runjournal::FieldValue value) {
    if (RunJournal* report = LogItemAccess::StoringReport(*this))
        report->SetItemField(LogItemAccess::Idx(*this), key, std::move(value));
    return *this;
}

runjournal::Fields LogItem::GetFields() const {
    const RunJournal* report = LogItemAccess::StoringReport(*this);
    return report != nullptr ? report->GetItemFields(LogItemAccess::Idx(*this))
                             : runjournal::Fields();
}

// The table is made on first use, so `m_pFields` stays null until then and readers must test it.
// The callers hold the report's lock, which keeps two threads from both making one.
runjournal::detail::FieldTable& RunJournal::FieldTableToSet() {
    if (m_pFields == nullptr)
        m_pFields = new runjournal::detail::FieldTable;
    return *m_pFields;
}

void RunJournal::SetItemField(int idx, std::string_view key, runjournal::FieldValue&& value) {
    // MakeDeferredText takes the lock again beneath this one, so ReportLock must be able to nest
    // on one thread.
    const ReportLock lock(*this);
    // A text made from the fields is made before they change.
    if (m_pFields != nullptr && m_pFields->HasUnmadeTexts())
        MakeDeferredText(idx);
    // The journal gets the key and value that the table hands back, and only after Set has
    // succeeded: if Set throws, nothing is journalled.
    const runjournal::detail::StoredField field = FieldTableToSet().Set(idx, key, value);
    if (m_pJournal != nullptr)
        m_pJournal->ItemFieldSet(idx, field.key, LogItemAccess::JournalValue(field.value));
}

runjournal::Fields RunJournal::GetItemFields(int idx) const {
    const ReportLock lock(*this);
    // The root's index is the lowest one accepted. The check runs under the lock, together with
    // the lookup it protects.
    if (idx < LogItem::ROOT_ITEM_IDX || idx >= GetItemCount())
        throw std::out_of_range("RunJournal::GetItemFields: no item has this index");
    const runjournal::detail::FieldRange fields =
        m_pFields != nullptr ? m_pFields->Find(idx) : runjournal::detail::FieldRange();
    // The copy is finished before the lock is released, so the caller's fields don't depend on the
    // table staying unchanged.
    return fields.Copy();
}

// The fields come from `fields` if it is not null, otherwise from `args`; `count` applies to
// whichever is used.
LogItem& RunJournal::PlaceMessageWithFields(std::string&& text, LogItem::Status status,
                                            LogItem::Type type, const runjournal::Field* fields,
                                            const runjournal::detail::FieldArg* args,
                                            std::size_t count) {
    // Declared before the group, the lock is released after it, so the group also ends under the
    // lock.
    const ReportLock lock(*this);
    const ChangeGroup group(*this); // the message and its fields, or none of them
    LogItem& message = PlaceMessage(std::move(text), status, type);
    // This has to come before the choice between the two sources: an empty Fields may hand over a
    // null pointer, which would otherwise select `args`.
    if (count == 0)
        return message;
    runjournal::detail::FieldTable& table = FieldTableToSet();
    const std::int32_t idx = LogItemAccess::Idx(message);
    if (fields != nullptr) {
        for (std::size_t i = 0; i < count; ++i)
            table.Set(idx, fields[i].key, fields[i].value);
    } else {
        table.SetAll(idx, args, count);
    }
    if (m_pJournal != nullptr) {
        // The fields are read back from the table once all are set, so both sources are journalled
        // by the same loop and in their stored form.
        for (const runjournal::detail::StoredField field : table.Find(idx))
            m_pJournal->ItemFieldSet(idx, field.key, LogItemAccess::JournalValue(field.value));
    }
    return message;
}

LogItem& RunJournal::PlaceFormattedMessage(std::string_view text, LogItem::Status status,
                                           LogItem::Type type,
                                           const runjournal::detail::FieldArg* fields,
                                           std::size_t count) {
    // The null selects the packed arguments as the source of the fields.
    return PlaceMessageWithFields(std::string(text), status, type, nullptr, fields, count);
}

LogItem& RunJournal::Error(const std::string& text, LogItem::Type type, runjournal::Fields fields) {
    // `fields` is a parameter by value and outlives the call, so passing a bare pointer to its
    // data is enough.
    return PlaceMessageWithFields(std::string(text), LogItem::FATAL, type, fields.data(), nullptr,
                                  fields.size());
}

LogItem& RunJournal::Warning(const std::string& text, LogItem::Type type,
                             runjournal::Fields fields) {
    return PlaceMessageWithFields(std::string(text), LogItem::WARNING, type, fields.data(), nullptr,
                                  fields.size());
}

LogItem& RunJournal::Info(const std::string& text, LogItem::Type type, runjournal::Fields fields) {
    return PlaceMessageWithFields(std::string(text), LogItem::INFO, type, fields.data(), nullptr,
                                  fields.size());
}
