// Fields through the C interface: every kind set and read back, keys and
// texts with any bytes, the copy living apart from the report, bad calls.
#include "CApiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct FieldsDeleter {
    void operator()(rj_fields* fields) const { rj_fields_release(fields); }
};
using FieldsPtr = std::unique_ptr<rj_fields, FieldsDeleter>;

FieldsPtr FieldsOf(const rj_report* report, std::int32_t idx) {
    rj_fields* fields = nullptr;
    EXPECT_EQ(RJ_OK, rj_item_fields(report, idx, &fields));
    return FieldsPtr(fields);
}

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
    integer.integer = INT64_MIN;
    real.real = 0.45;
    boolean.boolean = 7; // any non-zero value is true
    const std::string bytes("a\0\xff", 3);
    text.text = bytes.data();
    text.text_length = bytes.size();
    for (const auto& [key, value] : {std::pair{"points", &integer}, std::pair{"gap", &real},
                                     std::pair{"ok", &boolean}, std::pair{"host", &text},
                                     std::pair{"points", &integer}})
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
    ASSERT_EQ(RJ_OK, rj_fields_get(fields.get(), 1, &key, nullptr, &read));
    EXPECT_EQ(RJ_FIELD_REAL, read.kind);
    EXPECT_EQ(0.45, read.real);
    ASSERT_EQ(RJ_OK, rj_fields_get(fields.get(), 2, &key, nullptr, &read));
    EXPECT_EQ(RJ_FIELD_BOOLEAN, read.kind);
    EXPECT_EQ(1, read.boolean);
    ASSERT_EQ(RJ_OK, rj_fields_get(fields.get(), 3, &key, nullptr, &read));
    EXPECT_EQ(RJ_FIELD_TEXT, read.kind);
    EXPECT_EQ(bytes, std::string(read.text, read.text_length));
    EXPECT_EQ(RJ_BAD_INDEX, rj_fields_get(fields.get(), 4, &key, nullptr, &read));
}

TEST(CApiFields, BadCallsChangeNothing) {
    ReportPtr report = MakeReport("R");
    rj_field_value value = Value(RJ_FIELD_INTEGER);
    rj_field_value unknown = Value(9);
    rj_field_value noText = Value(RJ_FIELD_TEXT);
    noText.text_length = 3;
    rj_fields* fields = nullptr;
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(nullptr, RJ_ROOT_INDEX, "k", &value));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(report.get(), RJ_ROOT_INDEX, nullptr, &value));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(report.get(), RJ_ROOT_INDEX, "k", nullptr));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(report.get(), RJ_ROOT_INDEX, "k", &unknown));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_set_field(report.get(), RJ_ROOT_INDEX, "k", &noText));
    EXPECT_EQ(RJ_BAD_INDEX, rj_item_set_field(report.get(), 0, "k", &value));
    EXPECT_EQ(RJ_BAD_INDEX, rj_item_fields(report.get(), 0, &fields));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_item_fields(report.get(), RJ_ROOT_INDEX, nullptr));
    EXPECT_EQ(nullptr, fields);
    size_t count = 9;
    EXPECT_EQ(RJ_OK, rj_fields_count(FieldsOf(report.get(), RJ_ROOT_INDEX).get(), &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_fields_count(nullptr, &count));
    EXPECT_EQ(RJ_OK, rj_fields_release(nullptr));
}
