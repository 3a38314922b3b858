// The C interface's fields on items.
#include "capi/detail/FieldValue.h"
#include "capi/detail/Handle.h"

#include <memory>

struct rj_fields {
    runjournal::Fields fields;
};

// Only a text value needs a std::string, so it is built inside the guard in its own case; the
// other kinds are built first and moved in by the shared call at the end.
rj_status rj_item_set_field(rj_report* report, std::int32_t idx, const char* key,
                            const rj_field_value* value) {
    // A null text passes only with text_length 0 and then stores an empty text; with any other
    // length the string would be built from bytes that do not exist.
    if (report == nullptr || key == nullptr || value == nullptr ||
        (value->kind == RJ_FIELD_TEXT && value->text == nullptr && value->text_length != 0))
        return RJ_BAD_ARGUMENT;
    runjournal::FieldValue field;
    switch (value->kind) {
    case RJ_FIELD_INTEGER:
        field = runjournal::FieldValue(value->integer);
        break;
    case RJ_FIELD_REAL:
        field = runjournal::FieldValue(value->real);
        break;
    case RJ_FIELD_BOOLEAN:
        field = runjournal::FieldValue(value->boolean != 0);
        break;
    case RJ_FIELD_TEXT:
        return Guarded([&] {
            report->m_Report.GetItem(idx).SetField(
                key, runjournal::FieldValue(std::string(value->text == nullptr ? "" : value->text,
                                                        value->text_length)));
            return RJ_OK;
        });
    default:
        return RJ_BAD_ARGUMENT;
    }
    return Guarded([&] {
        report->m_Report.GetItem(idx).SetField(key, std::move(field));
        return RJ_OK;
    });
}

// The handle belongs to the caller, who gives it back through rj_fields_release.
rj_status rj_item_fields(const rj_report* report, std::int32_t idx, rj_fields** out_fields) {
    if (report == nullptr || out_fields == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        // The unique_ptr frees the new handle if reading the fields throws, and out_fields is
        // written only on success.
        auto copy = std::make_unique<rj_fields>();
        copy->fields = ReportOf(report).GetItemFields(idx);
        *out_fields = copy.release();
        return RJ_OK;
    });
}

rj_status rj_fields_count(const rj_fields* fields, size_t* out_count) {
    if (fields == nullptr || out_count == nullptr)
        return RJ_BAD_ARGUMENT;
    *out_count = fields->fields.size();
    return RJ_OK;
}

// The key, and the text of a text value, point into the handle and stay valid until
// rj_fields_release. out_key_length may be null.
rj_status rj_fields_get(const rj_fields* fields, size_t i, const char** out_key,
                        size_t* out_key_length, rj_field_value* out_value) {
    if (fields == nullptr || out_key == nullptr || out_value == nullptr)
        return RJ_BAD_ARGUMENT;
    if (i >= fields->fields.size())
        return RJ_BAD_INDEX;
    const runjournal::Field& field = fields->fields[i];
    *out_key = field.key.c_str();
    if (out_key_length != nullptr)
        *out_key_length = field.key.size();
    *out_value = ToCFieldValue(field.value);
    return RJ_OK;
}

// A null handle is accepted, since delete ignores null.
rj_status rj_fields_release(rj_fields* fields) {
    delete fields;
    return RJ_OK;
}
