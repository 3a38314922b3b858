// Reading a report back from its JSON form, event by event: the parser
// hands over keys and values as it meets them (no document tree), and each
// item is added to the report when its object closes.
#include "formats/Exports.h"

#include "codec/detail/Base64.h"
#include "codec/detail/TextOut.h"
#include "codec/detail/Utf8.h"
#include "platform/detail/FileInput.h"
#include "report/detail/LogItemAccess.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <istream>
#include <limits>
#include <optional>
#include <streambuf>

namespace runjournal {

// Rebuilds a RunJournal, and optionally its journal details, from JSON text, and reports each
// rejected input with the byte count reached. ReadJsonFile opens the file and calls ReadJson,
// which puts a CountingBuffer between the stream and the parser and passes the events to a
// ReportReader. The reader is a state machine: object depth, the kind of object being read and the
// last key decide which handler takes a value. Values gather in scratch structs that are checked
// and moved into the report when their object closes. Members may come in different orders, so
// checks that span the whole document wait for Finish, which must run after the parse. Errors
// leave as exceptions from inside the event handlers, so no partly built report is returned.
JsonImportError::JsonImportError(const std::string& what, std::uint64_t offset)
    : std::runtime_error(what + " (at byte " + std::to_string(offset) + ")"), m_Offset(offset) {}

namespace {

// The index under which the root item is fetched; listed items count from 0, so a parent of -1
// means directly under the root.
const int kRoot = -1;

// Counts the bytes the parser has taken, so that errors can name where they
// were found.
class CountingBuffer : public std::streambuf {
public:
    // The source is borrowed, not owned, and must outlive this buffer.
    explicit CountingBuffer(std::streambuf* source) : m_Source(source) {}
    std::uint64_t Taken() const { return m_Taken; }

protected:
    // Looking at the next byte does not take it, so it is not counted. No get area is ever set up,
    // which is what sends each read through these two overrides; with one, bytes would be taken
    // past the counter.
    int_type underflow() override { return m_Source->sgetc(); }
    int_type uflow() override {
        const int_type c = m_Source->sbumpc();
        // The end of input is not a byte: counting it would push offsets past the size of the
        // input each time the parser asks again.
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++m_Taken;
        return c;
    }

private:
    // Not owned.
    std::streambuf* m_Source;
    std::uint64_t m_Taken = 0;
};

// The fields of one item, or of the root, as read.
struct ItemFields {
    // Optional, so that a member that is missing can be told from one that is 0. For the root,
    // index and parent stay empty.
    std::optional<std::int64_t> index, parent, type, status, saved, errors, warnings, begin, end;
    std::optional<std::string> typeName, statusName, savedName; // "" for null
    // The readable text and, where given, the exact bytes; the bytes win when the item is built.
    std::optional<std::string> descr, descrBytes;
    runjournal::Fields fieldList; // the "fields" member
};

// One member of "fields" as read: its key and its typed value.
struct FieldRead {
    // The key is demanded even when its exact bytes are given too; the bytes then replace it in
    // AddField.
    std::optional<std::string> key, keyBytes, textBytes;
    // Set by whichever typed member comes first; a second one is an error, even of another kind.
    std::optional<FieldValue> value;
};

// Depth counts open objects and not arrays: an item lies at depth 2 although it sits in "items",
// and a member of a field is read at depth 3. The flags for the two arrays supply what the depth
// leaves out.
class ReportReader : public nlohmann::json_sax<nlohmann::json> {
public:
    // The counter is held by reference and must outlive the reader; journal may be null when the
    // caller does not want those details.
    ReportReader(const CountingBuffer& counter, JournalLoadInfo* journal)
        : m_Counter(counter), m_JournalOut(journal) {}

    // Call once, after a parse that ended without an exception: the report is moved out. The
    // checks stand here because only the end of the document shows that a member is missing.
    RunJournal Finish() {
        Require(m_Format, "\"format\"");
        Require(m_Items, "\"items\"");
        Require(m_Root, "\"root\"");
        Require(m_Current, "\"current_item\"");
        Require(m_ItemCount, "\"item_count\"");
        // Compared with the items really added, so a list that lost entries is noticed even though
        // its JSON is well formed.
        if (*m_ItemCount != m_Report.GetItemCount())
            Fail("\"item_count\" says " + std::to_string(*m_ItemCount) +
                 " items, \"items\" holds " + std::to_string(m_Report.GetItemCount()));
        // Checked this late because "current_item" may be read before the items it refers to. With
        // 3 items, -1 to 2 pass and 3 fails.
        if (*m_Current < kRoot || *m_Current >= m_Report.GetItemCount())
            Fail("\"current_item\" names no item");
        LogItemAccess::SetCursor(m_Report, static_cast<int>(*m_Current));
        // Written after all checks have passed, so a failed import leaves the caller's struct as
        // it was. A document without journal details yields the struct's defaults.
        if (m_JournalOut != nullptr)
            *m_JournalOut = m_Journal;
        // A member is not moved implicitly on return; without std::move the whole report would be
        // copied.
        return std::move(m_Report);
    }

    // The parser's events. Nesting: 0 the document, 1 its members, 2 inside
    // "root", "journal" or an item.
    bool null() override { return Value(Json()); }
    bool boolean(bool value) override { return Value(Json(value)); }
    bool number_integer(number_integer_t value) override { return Value(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Value(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override {
        // Depth 3 is the inside of a field, where "real" may hold a fraction. Elsewhere even 1.0
        // is refused, and so is an integer too large for 64 bits, which the parser delivers as a
        // float.
        if (m_Depth != 3)
            Fail("a number that is not an integer");
        return Value(Json(value));
    }
    // The parser lets a handler take the string's contents, which saves a copy of long texts.
    bool string(string_t& value) override { return Value(Json(std::move(value))); }
    // JSON text has no binary values, but the base class declares this event pure virtual.
    bool binary(binary_t&) override { Fail("binary data"); }

    // The array flags are tested before the key, because objects in an array have no key of their
    // own and m_Key still holds whatever was read last.
    bool start_object(std::size_t) override {
        if (m_Depth == 0 && !m_InItems) {
            if (m_SeenDocument)
                Fail("more than one document");
            m_SeenDocument = true;
        } else if (m_InFieldList && m_Depth == 2) {
            m_Field = FieldRead();
        } else if (m_InItems && m_Depth == 1) {
            // Starts empty, so that a member missing here cannot be filled by the value of the
            // item before.
            m_Fields = ItemFields();
            m_SeenFieldList = false;
            m_Object = Object::Item;
        } else if (m_Depth == 1 && m_Key == "journal") {
            m_Object = Object::Journal;
        } else if (m_Depth == 1 && m_Key == "root") {
            m_Fields = ItemFields();
            m_SeenFieldList = false;
            m_Object = Object::Root;
        } else {
            Fail("an object where none belongs");
        }
        // Raised after the branch is chosen; the tests above see the depth of the enclosing level.
        ++m_Depth;
        return true;
    }

    // The depth is lowered first, so the tests see the level returned to: a field closes from 3 to
    // 2, an item, the root or the journal from 2 to 1. Closing the document gives 0 and needs no
    // action.
    bool end_object() override {
        --m_Depth;
        if (m_Depth == 2 && m_InFieldList) {
            AddField();
        } else if (m_Depth == 1) {
            if (m_Object == Object::Item)
                AddItem();
            else if (m_Object == Object::Root)
                SetRoot();
            m_Object = Object::None;
        }
        return true;
    }

    // Accepts two arrays, "fields" inside an item or the root and "items" in the document. Neither
    // changes m_Depth.
    bool start_array(std::size_t) override {
        if (m_Depth == 2 && m_Key == "fields" && !m_InFieldList &&
            (m_Object == Object::Item || m_Object == Object::Root)) {
            if (m_SeenFieldList)
                Fail("a second \"fields\" in an item");
            // The first flag falls when the array ends; the second stays up until the next item or
            // root starts, which is how a repeated "fields" is caught.
            m_InFieldList = m_SeenFieldList = true;
            return true;
        }
        // m_Items is set once the list has closed, so a second "items" member fails here.
        if (m_Depth != 1 || m_Key != "items" || m_Items)
            Fail("an array where none belongs");
        m_InItems = true;
        return true;
    }

    // The event does not say which array closed. "fields" lies within "items", so the inner one is
    // tested first.
    bool end_array() override {
        if (m_InFieldList) {
            m_InFieldList = false;
            return true;
        }
        m_InItems = false;
        m_Items = true;
        return true;
    }

    bool key(string_t& key) override {
        // Kept after this event because the value arrives separately, and the error messages quote
        // it.
        m_Key = key;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // The exception is turned into this library's own type here, so callers handle one kind of
        // error for bad syntax and bad content.
        std::string what = error.what();
        // The library's message starts with its own tag ("[json.exception...] ").
        const std::size_t tag = what.find("] ");
        // The parser counts one past the end when the input ends early.
        throw JsonImportError("not JSON: " +
                                  (tag == std::string::npos ? what : what.substr(tag + 2)),
                              std::min<std::uint64_t>(position, m_Counter.Taken()));
    }

private:
    // None stands for the document level; the others tell apart the objects that share depth 2.
    enum class Object { None, Root, Journal, Item };
    using Json = nlohmann::json;

    // The offset is how far the parser has read, not where the value starts. After a number it
    // includes the character that ended it. Being noreturn, it may close functions that must
    // return a value.
    [[noreturn]] void Fail(const std::string& what) const {
        throw JsonImportError("not a report in JSON form: " + what, m_Counter.Taken());
    }
    // Tests presence and not the value, so a stored 0 or empty string passes.
    template <typename T> void Require(const std::optional<T>& value, const char* name) const {
        if (!value)
            Fail(std::string("the document has no ") + name);
    }
    // For plain flags. An optional converts to bool only explicitly, so it cannot land in this
    // overload by accident.
    void Require(bool seen, const char* name) const {
        if (!seen)
            Fail(std::string("the document has no ") + name);
    }

    static std::optional<std::int64_t> Integer(const Json& value) {
        // Unsigned values above the signed maximum must be refused before get: 9223372036854775808
        // would otherwise come out negative.
        if (value.is_number_integer() &&
            !(value.is_number_unsigned() &&
              value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()))
            return value.get<std::int64_t>();
        return std::nullopt;
    }

    // Both bounds are inclusive. Callers choose them to fit the target type, which makes their
    // later narrowing casts lossless.
    std::int64_t TakeInteger(const Json& value, std::int64_t low, std::int64_t high) const {
        const std::optional<std::int64_t> number = Integer(value);
        if (!number || *number < low || *number > high)
            Fail("\"" + m_Key + "\" is not an integer from " + std::to_string(low) + " to " +
                 std::to_string(high));
        return *number;
    }

    std::string TakeString(Json& value) const {
        if (!value.is_string())
            Fail("\"" + m_Key + "\" is not a string");
        // Moved out, so the caller must not use the value's text afterwards.
        return std::move(value.get_ref<std::string&>());
    }

    // "" for null, the name otherwise.
    std::string TakeName(Json& value) const {
        if (value.is_null())
            return std::string();
        return TakeString(value);
    }

    bool Value(Json value) {
        // The field list is tested first because m_Object still says Item or Root while fields are
        // read. A bare value at the top level, or directly in "items", reaches the last branch and
        // fails.
        if (m_Depth == 3 && m_InFieldList)
            FieldMember(value);
        else if (m_Depth == 2 && m_InFieldList)
            Fail("a member of \"fields\" that is not an object");
        else if (m_Depth == 2 && m_Object == Object::Journal)
            JournalValue(value);
        else if (m_Depth == 2)
            ItemValue(value);
        else if (m_Depth == 1 && !m_InItems)
            DocumentValue(value);
        else
            Fail("a value where none belongs");
        return true;
    }

    void DocumentValue(Json& value) {
        const std::int64_t int32Low = std::numeric_limits<std::int32_t>::min();
        const std::int64_t int32High = std::numeric_limits<std::int32_t>::max();
        if (m_Key == "format") {
            if (!value.is_string() || value.get_ref<const std::string&>() != "runjournal-report")
                Fail("\"format\" is not \"runjournal-report\"");
            m_Format = true;
        } else if (m_Key == "format_version") {
            // 0 fails the range check with its own message; 2 passes it and is reported as newer.
            if (TakeInteger(value, 1, int32High) != 1)
                Fail("format version " + value.dump() + " is newer than this reader's (1)");
        } else if (m_Key == "library_version") {
            // Must be a string, but its content is dropped; the journal's version of the same name
            // is the one kept.
            TakeString(value);
        } else if (m_Key == "journal") {
            // An object under this key is handled by start_object, so the one plain value allowed
            // here is null.
            if (!value.is_null())
                Fail("\"journal\" is neither an object nor null");
        } else if (m_Key == "description") {
            m_RootDescr = TakeString(value);
            m_RootDescrSeen = true;
            // Called for both spellings of the description; whichever is read second triggers the
            // comparison.
            CheckAgreement(&m_RootDescr, m_RootDescrBytes);
        } else if (m_Key == "description_base64") {
            m_RootDescrBytes = Bytes(TakeString(value));
            // The flag is needed because an empty m_RootDescr could mean an empty description or
            // one not read yet.
            CheckAgreement(m_RootDescrSeen ? &m_RootDescr : nullptr, m_RootDescrBytes);
        } else if (m_Key == "current_item") {
            // Accepts the full 32-bit range for now; Finish narrows it once the number of items is
            // known.
            m_Current = TakeInteger(value, int32Low, int32High);
        } else if (m_Key == "item_count") {
            m_ItemCount = TakeInteger(value, 0, int32High);
        } else {
            Fail("unknown member \"" + m_Key + "\"");
        }
        // Set again after each of the two members, so the exact bytes win in either order.
        if (m_Key == "description" || m_Key == "description_base64")
            m_Report.GetItem(kRoot).SetDescr(m_RootDescrBytes ? *m_RootDescrBytes : m_RootDescr);
    }

    // Fills m_Journal member by member. A non-boolean "ended_cleanly" matches no branch and ends
    // in the error at the bottom.
    void JournalValue(Json& value) {
        if (m_Key == "format_version")
            m_Journal.format_version =
                static_cast<std::uint32_t>(TakeInteger(value, 0, 0xFFFFFFFFLL));
        else if (m_Key == "library_version")
            m_LibraryVersion = TakeString(value);
        else if (m_Key == "library_version_base64")
            m_LibraryVersionBytes = Bytes(TakeString(value));
        else if (m_Key == "start_ns")
            m_Journal.start_ns = TakeInteger(value, std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max());
        else if (m_Key == "ended_cleanly" && value.is_boolean())
            m_Journal.ended_cleanly = value.get<bool>();
        else if (m_Key == "records")
            m_Journal.records = static_cast<std::uint64_t>(
                TakeInteger(value, 0, std::numeric_limits<std::int64_t>::max()));
        else if (m_Key == "torn_bytes")
            m_Journal.torn_bytes = static_cast<std::uint64_t>(
                TakeInteger(value, 0, std::numeric_limits<std::int64_t>::max()));
        else if (m_Key == "damaged_offset")
            m_Journal.damaged_offset =
                TakeInteger(value, -1, std::numeric_limits<std::int64_t>::max());
        else
            Fail("unknown or malformed journal member \"" + m_Key + "\"");
        // Like the root's description: each of the two members recomputes the result, and the
        // bytes take precedence over the text.
        if (m_Key == "library_version" || m_Key == "library_version_base64") {
            CheckAgreement(m_LibraryVersion ? &*m_LibraryVersion : nullptr, m_LibraryVersionBytes,
                           "library_version");
            m_Journal.library_version =
                m_LibraryVersionBytes ? *m_LibraryVersionBytes : m_LibraryVersion.value_or("");
        }
    }

    void ItemValue(Json& value) {
        const std::int64_t int32Low = std::numeric_limits<std::int32_t>::min();
        const std::int64_t int32High = std::numeric_limits<std::int32_t>::max();
        const std::int64_t int64Low = std::numeric_limits<std::int64_t>::min();
        const std::int64_t int64High = std::numeric_limits<std::int64_t>::max();
        ItemFields& f = m_Fields;
        // The root has no index or parent, and its description is a member of the document, so
        // these names are unknown members inside "root".
        const bool item = m_Object == Object::Item;
        if (item && m_Key == "index")
            f.index = TakeInteger(value, 0, int32High);
        else if (item && m_Key == "parent")
            f.parent = TakeInteger(value, kRoot, int32High);
        else if (m_Key == "type_value")
            f.type = TakeInteger(value, int32Low, int32High);
        else if (m_Key == "status_value")
            f.status = TakeInteger(value, int32Low, int32High);
        else if (m_Key == "saved_value")
            f.saved = TakeInteger(value, int32Low, int32High);
        else if (m_Key == "type")
            f.typeName = TakeName(value);
        else if (m_Key == "status")
            f.statusName = TakeName(value);
        else if (m_Key == "saved")
            f.savedName = TakeName(value);
        else if (m_Key == "errors")
            f.errors = TakeInteger(value, int32Low, int32High);
        else if (m_Key == "warnings")
            f.warnings = TakeInteger(value, int32Low, int32High);
        else if (m_Key == "begin_ns")
            f.begin = TakeInteger(value, int64Low, int64High);
        else if (m_Key == "end_ns")
            f.end = TakeInteger(value, int64Low, int64High);
        else if (item && m_Key == "description")
            f.descr = TakeString(value);
        else if (item && m_Key == "description_base64")
            f.descrBytes = Bytes(TakeString(value));
        else
            Fail("unknown member \"" + m_Key + "\" of an item");
        // Reached for items alone, since the chain above has already refused both keys for the
        // root.
        if (m_Key == "description" || m_Key == "description_base64")
            CheckAgreement(f.descr ? &*f.descr : nullptr, f.descrBytes);
    }

    // The exact bytes must be those the text stands for: the text is the
    // bytes with U+FFFD for each byte that is not UTF-8, as the writer spells
    // it. Checked as soon as both are read, so the offset is the later one's.
    void CheckAgreement(const std::string* text, const std::optional<std::string>& bytes,
                        const char* key = "description") const {
        // With one of the two still missing there is nothing to compare. The bytes 41 FF, for
        // example, agree with the text "A" followed by U+FFFD.
        if (text != nullptr && bytes &&
            WithReplacementCharacters(bytes->data(), bytes->size()) != *text)
            Fail("\"" + std::string(key) + "_base64\" holds other bytes than \"" + key +
                 "\" stands for");
    }

    // A member of one field: "key" (and "key_base64") and one of "integer",
    // "real", "boolean" or "text" (and "text_base64").
    void FieldMember(Json& value) {
        FieldRead& f = m_Field;
        const bool typed =
            m_Key == "integer" || m_Key == "real" || m_Key == "boolean" || m_Key == "text";
        // Catches "integer" followed by "real" as well as the same member twice. "text_base64" is
        // not counted, because it accompanies "text".
        if (typed && f.value)
            Fail("a field with two values");
        if (m_Key == "key") {
            f.key = TakeString(value);
        } else if (m_Key == "key_base64") {
            f.keyBytes = Bytes(TakeString(value));
        } else if (m_Key == "integer") {
            f.value = FieldValue(TakeInteger(value, std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max()));
        } else if (m_Key == "real") {
            f.value = FieldValue(TakeReal(value));
        } else if (m_Key == "boolean") {
            if (!value.is_boolean())
                Fail("\"boolean\" of a field is not true or false");
            f.value = FieldValue(value.get<bool>());
        } else if (m_Key == "text") {
            f.value = FieldValue(TakeString(value));
        } else if (m_Key == "text_base64") {
            // Held apart, as "text" may not have been read yet; AddField joins the two.
            f.textBytes = Bytes(TakeString(value));
        } else {
            Fail("unknown member \"" + m_Key + "\" of a field");
        }
    }

    double TakeReal(const Json& value) const {
        // Whole numbers count too: 3 becomes 3.0. JSON has no number for NaN or the infinities, so
        // those come as strings.
        if (value.is_number())
            return value.get<double>();
        if (value.is_string()) {
            const std::string& text = value.get_ref<const std::string&>();
            if (text == "nan")
                return std::numeric_limits<double>::quiet_NaN();
            if (text == "inf" || text == "-inf")
                return text[0] == '-' ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::infinity();
        }
        Fail("\"real\" of a field is neither a number nor \"nan\", \"inf\" or \"-inf\"");
    }

    // Runs when the field's object closes, the first moment at which its members are all known
    // whatever their order.
    void AddField() {
        FieldRead& f = m_Field;
        if (!f.key)
            Fail("a field without \"key\"");
        if (!f.value)
            Fail("a field without a value");
        if (f.textBytes) {
            if (f.value->GetKind() != FieldValue::Kind::TEXT)
                Fail("\"text_base64\" in a field that is no text");
            // The exact bytes replace the text with its replacement characters.
            f.value = FieldValue(*f.textBytes);
        }
        std::string key = f.keyBytes ? *f.keyBytes : *f.key;
        // Compares exact bytes where given: the keys FF and FE both read as U+FFFD in text, yet
        // count as two different fields.
        for (const Field& field : m_Fields.fieldList)
            if (field.key == key)
                Fail("the field \"" + key + "\" twice in one item");
        m_Fields.fieldList.push_back(Field{std::move(key), std::move(*f.value)});
    }

    // The item must already be in the report. The values are moved out of m_Fields, so this can
    // run once per item.
    void SetItemFields(int idx) {
        for (Field& field : m_Fields.fieldList)
            m_Report.GetItem(idx).SetField(field.key, std::move(field.value));
    }

    std::string Bytes(const std::string& base64) const {
        std::string bytes;
        // The error names m_Key, so this must be called while the base64 member is still the
        // current one.
        if (!DecodeBase64(base64.data(), base64.size(), bytes))
            Fail("\"" + m_Key + "\" is not base64");
        return bytes;
    }

    // The fields all items have, checked; a name must be that of the value.
    void CheckCommon(const ItemFields& f) const {
        // These must come before the name checks and before Fields, which dereference the
        // optionals without asking.
        Require(f.type, "\"type_value\" in an item");
        Require(f.status, "\"status_value\" in an item");
        Require(f.saved, "\"saved_value\" in an item");
        Require(f.errors, "\"errors\" in an item");
        Require(f.warnings, "\"warnings\" in an item");
        Require(f.begin, "\"begin_ns\" in an item");
        Require(f.end, "\"end_ns\" in an item");
        const auto check = [this](const std::optional<std::string>& name, const char* expected,
                                  const char* what) {
            // A name that was left out is not checked. A null was stored as "" and so passes only
            // where the library has an empty name for the value.
            if (name && *name != expected)
                Fail(std::string("the ") + what + " name \"" + *name +
                     "\" is not that of the value beside it");
        };
        check(f.typeName, LogItem::GetTypeName(LogItem::Type(*f.type)), "type");
        check(f.statusName, LogItem::GetStatusName(LogItem::Status(*f.status)), "status");
        check(f.savedName, LogItem::GetSavedName(LogItem::Saved(*f.saved)), "saved");
    }

    // Expects CheckCommon to have passed. The casts lose nothing because ItemValue limited these
    // numbers to 32 bits.
    LogItemAccess::ItemFields Fields(int parent, int idx, const ItemFields& f) {
        return {&m_Report,
                parent,
                idx,
                LogItem::Type(*f.type),
                LogItem::Status(*f.status),
                LogItem::Saved(*f.saved),
                static_cast<std::int32_t>(*f.errors),
                static_cast<std::int32_t>(*f.warnings)};
    }

    // The root exists in a new report from the start, so it is filled in place and not appended.
    void SetRoot() {
        if (m_Root)
            Fail("a second \"root\"");
        CheckCommon(m_Fields);
        LogItem& root = m_Report.GetItem(kRoot);
        // Hands back the description the root has now: if it was read before "root" it is kept,
        // and if it comes later DocumentValue sets it then.
        LogItemAccess::SetFields(root, Fields(kRoot, kRoot, m_Fields), root.GetDescr());
        LogItemAccess::SetTimes(m_Report, kRoot, ItemTimes{*m_Fields.begin, *m_Fields.end});
        SetItemFields(kRoot);
        m_Root = true;
    }

    void AddItem() {
        const ItemFields& f = m_Fields;
        Require(f.index, "\"index\" in an item");
        Require(f.parent, "\"parent\" in an item");
        Require(f.descr, "\"description\" in an item");
        CheckCommon(f);
        const int idx = m_Report.GetItemCount();
        // Items must be listed as 0, 1, 2 and so on; a gap, a repeat or a swap stops the import,
        // as stored parents refer to these positions.
        if (*f.index != idx)
            Fail("item " + std::to_string(*f.index) + " stands where item " + std::to_string(idx) +
                 " belongs");
        // Item 3 may name -1 to 2. The parent is thus already in the report, and parents cannot
        // form a loop.
        if (*f.parent >= idx)
            Fail("item " + std::to_string(idx) + " names a parent that does not come before it");
        // Appended as it stands: no shortening, no cursor, no roll-up.
        LogItemAccess::Append(m_Report, Fields(static_cast<int>(*f.parent), idx, f),
                              f.descrBytes ? *f.descrBytes : *f.descr, ItemTimes{*f.begin, *f.end});
        // After Append, since before it no item has this index.
        SetItemFields(idx);
    }

    const CountingBuffer& m_Counter;
    JournalLoadInfo* m_JournalOut;
    // Collected here and copied to the caller in Finish.
    JournalLoadInfo m_Journal;
    RunJournal m_Report;
    // Open objects; arrays are not counted.
    int m_Depth = 0;
    bool m_InItems = false;
    bool m_SeenDocument = false;
    Object m_Object = Object::None;
    // The last key read at whatever depth; inside an array it may belong to an object already
    // closed.
    std::string m_Key;
    // Shared by the root and the items, which is possible because they are read one at a time.
    ItemFields m_Fields;
    bool m_InFieldList = false, m_SeenFieldList = false;
    FieldRead m_Field;
    bool m_Format = false, m_Items = false, m_Root = false;
    // "current_item" and "item_count", kept until Finish can compare them with the items.
    std::optional<std::int64_t> m_Current, m_ItemCount;
    std::string m_RootDescr;
    bool m_RootDescrSeen = false;
    std::optional<std::string> m_LibraryVersion, m_LibraryVersionBytes;
    std::optional<std::string> m_RootDescrBytes;
};

} // namespace

// Reads the stream's buffer directly up to its end, so the end-of-file state is set on the local
// stream and not on in.
RunJournal ReadJson(std::istream& in, JournalLoadInfo* journal) {
    // Declared first because the stream and the reader below both refer to it.
    CountingBuffer counter(in.rdbuf());
    std::istream counted(&counter);
    ReportReader reader(counter, journal);
    // The true makes anything but white space after the document an error; the false makes
    // comments in the JSON an error. The result can be ignored, as the handlers return true or
    // throw.
    nlohmann::json::sax_parse(counted, &reader, nlohmann::json::input_format_t::json, true, false);
    return reader.Finish();
}

} // namespace runjournal

RunJournal runjournal::ReadJsonFile(const std::string& path, JournalLoadInfo* journal) {
    FileInput in(path);
    RunJournal report = ReadJson(in, journal);
    // A report that parsed is still discarded if the stream reports a read error; the caller then
    // gets a filesystem_error with the path instead of a JsonImportError.
    if (in.bad())
        throw std::filesystem::filesystem_error("cannot read the file", path,
                                                std::make_error_code(std::errc::io_error));
    return report;
}
