// Fields in JSON (internal), for the exchange formats and the diff: a value
// alone (trace events' args, OTLP's attributes) or as its kind's member (the
// report document, the diff document).
#pragma once

#include "codec/detail/TextOut.h"
#include "report/Fields.h"

#include <cmath>
#include <string>

namespace runjournal::detail {

// A finite REAL as a JSON number that reads back as the same double, with a
// decimal point or an exponent so that it never reads as an integer ("2.0");
// a non-finite one as the string "nan", "inf" or "-inf".
inline void JsonReal(TextOut& out, double value) {
    std::string text = FieldValue(value).ToString();
    if (!std::isfinite(value)) {
        out.Put('"');
        out.Append(text);
        out.Put('"');
        return;
    }
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    out.Append(text);
}

// The value alone: a number, true or false, or a string.
inline void JsonFieldValue(TextOut& out, const FieldValue& value) {
    switch (value.GetKind()) {
    case FieldValue::Kind::INTEGER:
        out.Int(value.GetInteger());
        break;
    case FieldValue::Kind::REAL:
        JsonReal(out, value.GetReal());
        break;
    case FieldValue::Kind::BOOLEAN:
        out.Append(value.GetBoolean() ? "true" : "false");
        break;
    case FieldValue::Kind::TEXT:
        out.Put('"');
        out.JsonText(value.GetText().data(), value.GetText().size());
        out.Put('"');
        break;
    }
}

// "<kind>":V: "integer":3, "real":0.45, "boolean":true, "text":"..." (with
// "text_base64" for a text that is not valid UTF-8).
inline void JsonFieldValueMember(TextOut& out, const FieldValue& value) {
    if (value.GetKind() == FieldValue::Kind::TEXT) {
        out.JsonMember("text", value.GetText());
        return;
    }
    out.Put('"');
    out.Append(FieldValue::GetKindName(value.GetKind()));
    out.Literal("\":");
    JsonFieldValue(out, value);
}

// ,"fields":[{"key":K,"<kind>":V}, ...] for an item with fields; nothing
// for one without, so that documents of reports without fields stay as
// they were. Keys and texts that are not valid UTF-8 carry "key_base64" and
// "text_base64" with their exact bytes.
inline void JsonFieldsMember(TextOut& out, const Fields& fields) {
    if (fields.empty())
        return;
    out.Literal(",\"fields\":[");
    bool first = true;
    for (const Field& field : fields) {
        if (!first)
            out.Put(',');
        first = false;
        out.Put('{');
        out.JsonMember("key", field.key);
        out.Put(',');
        JsonFieldValueMember(out, field.value);
        out.Put('}');
    }
    out.Put(']');
}

} // namespace runjournal::detail
