// A field's value as the C interface gives it out: its kind and the member
// of that kind; a text points into `value`, which must outlive the result.
#pragma once

#include "capi/runjournal.h"
#include "report/Fields.h"

inline rj_field_value ToCFieldValue(const runjournal::FieldValue& value) {
    rj_field_value out{};
    out.kind = static_cast<std::int32_t>(value.GetKind());
    switch (value.GetKind()) {
    case runjournal::FieldValue::Kind::INTEGER:
        out.integer = value.GetInteger();
        break;
    case runjournal::FieldValue::Kind::REAL:
        out.real = value.GetReal();
        break;
    case runjournal::FieldValue::Kind::BOOLEAN:
        out.boolean = value.GetBoolean() ? 1 : 0;
        break;
    case runjournal::FieldValue::Kind::TEXT:
        out.text = value.GetText().c_str();
        out.text_length = value.GetText().size();
        break;
    }
    return out;
}
