// Fields through the C interface: every kind set and read back, keys and
// texts with any bytes, the copy living apart from the report, bad calls.
#include "CApiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts fields on report items through the C calls, reads them back from a separate rj_fields copy,
// and compares two reports whose fields differ. The handles are wrapped in owning pointers, so
// they are released even when an ASSERT leaves a test early. Value supplies cleared values that
// the tests then fill in, and WithFields builds the two sides of the comparison. A fields copy has
// to be taken while the item still exists, but it can be read after the report is cleared.
struct FieldsDeleter {
    void operator()(rj_fields* fields) const { rj_fields_release(fields); }
};
using FieldsPtr = std::unique_ptr<rj_fields, FieldsDeleter>;

// The caller owns the returned copy. EXPECT is used because the ASSERT macros need a function that
// returns void. If the call fails and leaves the pointer null, the result is an empty FieldsPtr,
// whose deleter does not run.
FieldsPtr FieldsOf(const rj_report* report, std::int32_t idx) {
    rj_fields* fields = nullptr;
    EXPECT_EQ(RJ_OK, rj_item_fields(report, idx, &fields));
    return FieldsPtr(fields);
}

// The empty braces clear the value before its kind is set, so a caller that fills in nothing more
// does not pass stray data. BadCallsChangeNothing relies on this for a text that has a length but
// a null pointer.
rj_field_value Value(std::int32_t kind) {
    rj_field_value value{};
    value.kind = kind;
    return value;
}

} // namespace

TEST(CApiFields, EveryKindReadsBackAsSet) {
    ReportPtr report = MakeReport("R");
    std::int32_t idx = -2;
    ASSERT_EQ(RJ_OK, rj_report_add_item(report.get(), RJ_ROOT_INDEX, "a.dat", 3, 0, 0, &idx));
    rj_field_value integer = Value(RJ_FIELD_INTEGER), real = Value(RJ_FIELD_REAL),
                   boolean = Value(RJ_FIELD_BOOLEAN), text = Value(RJ_FIELD_TEXT);
    // The lowest 64-bit number shows up any narrowing on the way: cut to 32 bits it would read
    // back as 0.
    integer.integer = INT64_MIN;
    real.real = 0.45;
    boolean.boolean = 7; // any non-zero value is true
    // The explicit 3 keeps the zero byte and the 0xff after it; built from the literal alone, the
    // string would end after "a". The same 3 travels in text_length, since a terminator cannot
    // mark the end of such a text.
    const std::string bytes("a\0\xff", 3);
    text.text = bytes.data();
    text.text_length = bytes.size();
    // The key points is set twice, so five calls must leave four fields. The repeat neither adds
    // an entry nor moves the first one: points stays at index 0, ahead of gap, ok and host.
    for (const auto& [key, value] :
         {std::pair{"points", &integer}, std::pair{"gap", &real}, std::pair{"ok", &boolean},
          std::pair{"host", &text}, std::pair{"points", &integer}})
        ASSERT_EQ(RJ_OK, rj_item_set_field(report.get(), idx, key, value)) << key;

    FieldsPtr fields = FieldsOf(report.get(), idx);
    // The copy owns its texts: clearing the report leaves it whole.
    rj_report_clear(report.get());
    size_t count = 0;
    ASSERT_EQ(RJ_OK, rj_fields_count(fields.get(), &count));
    ASSERT_EQ(4u, count);
    const char* key = nullptr;
    size_t keyLength = 0;
    rj_field_value read;
    ASSERT_EQ(RJ_OK, rj_fields_get(fields.get(), 0, &key, &keyLength, &read));
    EXPECT_EQ(std::string("points"), std::string(key, keyLength));
    EXPECT_EQ(RJ_FIELD_INTEGER, read.kind);
    EXPECT_EQ(INT64_MIN, read.integer);
    // The key length is optional, so null is passed once the first read has checked it.
    ASSERT_EQ(RJ_OK, rj_fields_get(fields.get(), 1, &key, nullptr, &read));
    EXPECT_EQ(RJ_FIELD_REAL, read.kind);
    EXPECT_EQ(0.45, read.real);
    ASSERT_EQ(RJ_OK, rj_fields_get(fields.get(), 2, &key, nullptr, &read));
    EXPECT_EQ(RJ_FIELD_BOOLEAN, read.kind);
    // 7 went in and 1 comes out, so callers may compare a boolean that was read with 1.
    EXPECT_EQ(1, read.boolean);
    ASSERT_EQ(RJ_OK, rj_fields_get(fields.get(), 3, &key, nullptr, &read));
    EXPECT_EQ(RJ_FIELD_TEXT, read.kind);
    EXPECT_EQ(bytes, std::string(read.text, read.text_length));
    // Four fields take the indices 0 to 3, which makes 4 the first index refused.
    EXPECT_EQ(RJ_BAD_INDEX, rj_fields_get(fields.get(), 4, &key, nullptr, &read));
}

TEST(CApiFields, BadCallsChangeNothing) {
    ReportPtr report = MakeReport("R");
    rj_field_value value = Value(RJ_FIELD_INTEGER);
    rj_field_value unknown = Value(9);
    rj_field_value noText = Value(RJ_FIELD_TEXT);
    noText.text_length = 3;
    rj_fields* fields = nullptr;
    // These five calls are wrong in one way each: the report, the key, the value pointer, the
    // kind, then a text of length 3 without bytes. The other arguments are good, so the status can
    // come from that one mistake.
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(nullptr, RJ_ROOT_INDEX, "k", &value));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(report.get(), RJ_ROOT_INDEX, nullptr, &value));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(report.get(), RJ_ROOT_INDEX, "k", nullptr));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(report.get(), RJ_ROOT_INDEX, "k", &unknown));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(report.get(), RJ_ROOT_INDEX, "k", &noText));
    // The report has a root and no items, so index 0 is already out of range. That gets its own
    // status, apart from a bad argument.
    EXPECT_EQ(RJ_BAD_INDEX, rj_item_set_field(report.get(), 0, "k", &value));
    EXPECT_EQ(RJ_BAD_INDEX, rj_item_fields(report.get(), 0, &fields));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_fields(report.get(), RJ_ROOT_INDEX, nullptr));
    EXPECT_EQ(nullptr, fields);
    size_t count = 9;
    // The temporary FieldsPtr lives until the end of the full expression, so the handle is valid
    // during the count and released after it. As count starts at 9, a 0 proves that the call wrote
    // it and that none of the refused calls left a field on the root.
    EXPECT_EQ(RJ_OK, rj_fields_count(FieldsOf(report.get(), RJ_ROOT_INDEX).get(), &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_fields_count(nullptr, &count));
    EXPECT_EQ(RJ_OK, rj_fields_release(nullptr));
}

namespace {

// FormatsTest.cpp defines the same names; the unnamed namespace keeps the two definitions apart.
struct DiffDeleter {
    void operator()(rj_diff* diff) const { rj_diff_release(diff); }
};
using DiffPtr = std::unique_ptr<rj_diff, DiffDeleter>;

// A report with one file "a.dat" whose fields are `gap` (a real) and, when
// `text` is given, `host` (a text).
ReportPtr WithFields(double gap, const char* text) {
    ReportPtr report = MakeReport("R");
    std::int32_t idx = -2;
    EXPECT_EQ(RJ_OK, rj_report_add_item(report.get(), RJ_ROOT_INDEX, "a.dat", 3, 0, 0, &idx));
    rj_field_value real = Value(RJ_FIELD_REAL);
    real.real = gap;
    EXPECT_EQ(RJ_OK, rj_item_set_field(report.get(), idx, "gap", &real));
    // A null text leaves host unset, which is not the same as an empty text: the comparison then
    // finds the field in one run only.
    if (text != nullptr) {
        rj_field_value host = Value(RJ_FIELD_TEXT);
        host.text = text;
        host.text_length = std::strlen(text);
        EXPECT_EQ(RJ_OK, rj_item_set_field(report.get(), idx, "host", &host));
    }
    return report;
}

} // namespace

TEST(CApiFields, FieldDifferencesCarryBothValues) {
    const ReportPtr base = WithFields(0.45, "node-1");
    const ReportPtr now = WithFields(0.52, nullptr); // +15.6%, host gone
    // The rise from 0.45 to 0.52 is 15.6%: within +20%, so only host is left, but beyond +10%, so
    // gap is listed as a regression. With no threshold gap is listed without being a regression,
    // and the threshold gap:-1 leaves the rise out. The lost host is listed in all four cases,
    // even with a threshold of its own.
    const struct {
        std::vector<const char*> thresholds;
        size_t count, regressions; // a change within its threshold is left out
    } cases[] = {
        {{}, 2, 0}, {{"gap:+20%"}, 1, 0}, {{"gap:+10%"}, 2, 1}, {{"gap:-1", "host:5%"}, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thresholds.size() ? c.thresholds[0] : "no thresholds");
        rj_diff* made = nullptr;
        ASSERT_EQ(RJ_OK,
                  rj_diff_reports_with_fields(base.get(), now.get(), nullptr, c.thresholds.data(),
                                              c.thresholds.size(), &made));
        const DiffPtr diff(made);
        size_t count = 0, regressions = 9;
        ASSERT_EQ(RJ_OK, rj_diff_count(diff.get(), &count, &regressions));
        ASSERT_EQ(c.count, count);
        EXPECT_EQ(c.regressions, regressions);
        rj_difference d;
        rj_field_value baseValue, newValue;
        std::int32_t hasBase = 9, hasNew = 9;
        // gap comes before host, so with two differences it is at index 0. With one difference
        // index 0 is host, which is why the checks further down use count - 1.
        if (count == 2) {
            ASSERT_EQ(RJ_OK, rj_diff_get(diff.get(), 0, &d));
            EXPECT_EQ(RJ_DIFF_FIELD_CHANGED, d.kind);
            EXPECT_EQ(std::string("gap"), d.message);
            // Only gap can be a regression here, so the total of 0 or 1 is also the flag of this
            // difference.
            EXPECT_EQ(static_cast<std::int32_t>(c.regressions), d.regression);
            ASSERT_EQ(RJ_OK, rj_diff_field_values(diff.get(), 0, &baseValue, &hasBase, &newValue,
                                                  &hasNew));
            EXPECT_EQ(1, hasBase);
            EXPECT_EQ(1, hasNew);
            EXPECT_EQ(RJ_FIELD_REAL, baseValue.kind);
            EXPECT_EQ(0.45, baseValue.real);
            EXPECT_EQ(0.52, newValue.real);
        }
        // A field in one run only: the other side is flagged absent and zeroed.
        ASSERT_EQ(RJ_OK, rj_diff_get(diff.get(), count - 1, &d));
        EXPECT_EQ(std::string("host"), d.message);
        EXPECT_EQ(0, d.regression);
        ASSERT_EQ(RJ_OK, rj_diff_field_values(diff.get(), count - 1, &baseValue, &hasBase,
                                              &newValue, &hasNew));
        EXPECT_EQ(1, hasBase);
        EXPECT_EQ(RJ_FIELD_TEXT, baseValue.kind);
        EXPECT_EQ("node-1", std::string(baseValue.text, baseValue.text_length));
        EXPECT_EQ(0, hasNew);
        EXPECT_EQ(nullptr, newValue.text);
        // All four outputs may be null at a good index; the next call shows that the index is
        // checked even when nothing is asked for.
        EXPECT_EQ(RJ_OK, rj_diff_field_values(diff.get(), 0, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(RJ_BAD_INDEX,
                  rj_diff_field_values(diff.get(), count, nullptr, nullptr, nullptr, nullptr));
    }
    // A difference of another kind has no field values; a bad spec is refused.
    const ReportPtr other = MakeReport("R");
    rj_diff* made = nullptr;
    ASSERT_EQ(RJ_OK, rj_diff_reports(base.get(), other.get(), nullptr, &made));
    const DiffPtr removed(made);
    rj_difference d;
    ASSERT_EQ(RJ_OK, rj_diff_get(removed.get(), 0, &d));
    EXPECT_EQ(RJ_DIFF_OBJECT_REMOVED, d.kind);
    EXPECT_EQ(RJ_BAD_ARGUMENT,
              rj_diff_field_values(removed.get(), 0, nullptr, nullptr, nullptr, nullptr));
    // The three specs lack, in turn, the colon and limit, a number, and a key. made is cleared
    // first, so a null afterwards shows that no handle came from the refused call; the earlier
    // handle belongs to removed.
    for (const char* bad : {"gap", "gap:+x", ":5%"}) {
        made = nullptr;
        EXPECT_EQ(RJ_BAD_ARGUMENT,
                  rj_diff_reports_with_fields(base.get(), now.get(), nullptr, &bad, 1, &made))
            << bad;
        EXPECT_EQ(nullptr, made);
    }
    // A null spec inside the array and a null array with a count of 1 are both refused.
    const char* none = nullptr;
    EXPECT_EQ(RJ_BAD_ARGUMENT,
              rj_diff_reports_with_fields(base.get(), now.get(), nullptr, &none, 1, &made));
    EXPECT_EQ(RJ_BAD_ARGUMENT,
              rj_diff_reports_with_fields(base.get(), now.get(), nullptr, nullptr, 1, &made));
}
