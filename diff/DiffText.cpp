// The differences of two runs as text and as JSON.
#include "diff/RunDiff.h"

#include "codec/detail/TextOut.h"
#include "views/detail/FieldsJson.h"

namespace runjournal {

namespace {

// Terminal sequences. kPlain resets bold and colour alike, so it closes any of the other three.
const char kRed[] = "\x1b[31m";
const char kGreen[] = "\x1b[32m";
const char kBold[] = "\x1b[1m";
const char kPlain[] = "\x1b[0m";

// A status without a name is written as its number, so the line still tells which value it was.
void Status(TextOut& out, LogItem::Status status) {
    const char* name = LogItem::GetStatusName(status);
    if (*name != '\0')
        out.Append(name);
    else
        out.Int(status);
}

void Seconds(TextOut& out, std::int64_t ns) {
    // The division drops what is below a millisecond: 1999999 ns becomes 1 and prints as "0.001
    // s".
    out.Fixed(ns / 1000000, 3); // milliseconds, three decimals of a second
    out.Literal(" s");
}

// A field's value as the line shows it (a text quoted), or "(none)".
void FieldText(TextOut& out, bool has, const FieldValue& value) {
    if (!has) {
        out.Literal("(none)");
        return;
    }
    const std::string text = value.ToString();
    // The quotes keep the text "5" apart from the number 5, and a text reading "(none)" apart from
    // a missing value. Quotes inside the text are escaped by JsonText, so the closing one stays
    // recognisable.
    const bool quoted = value.GetKind() == FieldValue::Kind::TEXT;
    if (quoted)
        out.Put('"');
    out.JsonText(text.data(), text.size());
    if (quoted)
        out.Put('"');
}

// One line of text (without the indentation) for a difference.
void Line(TextOut& out, const RunDifference& d) {
    // The four message kinds break out to the shared tail that writes text and count; the other
    // kinds finish their line and return.
    switch (d.kind) {
    case DifferenceKind::ObjectAdded:
        out.Literal("+ added");
        return;
    case DifferenceKind::ObjectRemoved:
        out.Literal("- removed");
        return;
    case DifferenceKind::StatusChanged:
        out.Literal("~ status ");
        Status(out, d.base_status);
        out.Literal(" -> ");
        Status(out, d.new_status);
        return;
    case DifferenceKind::NewFatal:
        out.Literal("+ new FATAL: ");
        break;
    case DifferenceKind::NewWarning:
        out.Literal("+ new WARNING: ");
        break;
    case DifferenceKind::ResolvedFatal:
        out.Literal("- resolved FATAL: ");
        break;
    case DifferenceKind::ResolvedWarning:
        out.Literal("- resolved WARNING: ");
        break;
    case DifferenceKind::FieldChanged:
        // "!" marks a regression, here a value that moved beyond its threshold; "~" marks any
        // other change.
        out.Append(d.regression ? "! field " : "~ field ");
        out.JsonText(d.field.data(), d.field.size());
        out.Literal(": ");
        FieldText(out, d.has_base_value, d.base_value);
        out.Literal(" -> ");
        FieldText(out, d.has_new_value, d.new_value);
        return;
    case DifferenceKind::Slower:
    case DifferenceKind::Faster:
        out.Append(d.kind == DifferenceKind::Slower ? "! slower: " : "  faster: ");
        Seconds(out, d.base_ns);
        out.Literal(" -> ");
        Seconds(out, d.new_ns);
        // Without a base time there is nothing to divide by, so only the two times are shown.
        if (d.base_ns > 0) {
            out.Literal(" (");
            // In floating point, for the difference times 100 need not fit in
            // 64 bits; cut toward zero as whole percents, held at the largest.
            const double exact = (static_cast<double>(d.new_ns) - static_cast<double>(d.base_ns)) *
                                 100.0 / static_cast<double>(d.base_ns);
            // The bound lies just below 2^63, so the cast stays within 64 bits. From 2 s to 3 s
            // gives 50.
            const std::int64_t percent =
                exact >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(exact);
            // Int writes the minus sign itself. A change of -0.4 percent is cut to 0 and so prints
            // as "+0%".
            if (percent >= 0)
                out.Put('+');
            out.Int(percent);
            out.Literal("%)");
        }
        return;
    }
    // The message kinds: the text, control bytes and all, made printable.
    out.JsonText(d.message.data(), d.message.size());
    // The count is the difference between the runs, not a total: 3 in the base and 5 in the new
    // run print as "(x2)".
    if (d.count > 1) {
        out.Literal(" (x");
        out.Int(d.count);
        out.Put(')');
    }
}

// Drops JsonText's result, so a replaced byte leaves no trace; texts whose exact bytes matter go
// through JsonMember instead.
void JsonString(TextOut& out, const std::string& text) {
    out.Put('"');
    out.JsonText(text.data(), text.size());
    out.Put('"');
}

} // namespace

// Joins the steps from the top down, each as type, space and description. Descriptions go in as
// raw bytes, so a caller that prints the result has to escape it.
std::string PathText(const DiffPath& path) {
    if (path.empty())
        return "(report)";
    std::string text;
    for (const PathStep& step : path.Steps()) {
        if (!text.empty())
            text += " / ";
        const char* type = LogItem::GetTypeName(step.type);
        text += *type != '\0' ? type : std::to_string(step.type);
        text += ' ';
        text += step.descr;
    }
    return text;
}

void WriteDiffText(std::ostream& stream, const std::vector<RunDifference>& differences,
                   bool regressionsOnly, bool colour) {
    TextOut out(stream);
    // Points into `differences`, which stays unchanged during the loop. A heading is written
    // whenever the path changes, so equal paths must be adjacent, as DiffRuns sorts them;
    // otherwise a heading would repeat.
    const DiffPath* group = nullptr;
    std::size_t shown = 0, regressions = 0;
    for (const RunDifference& d : differences) {
        regressions += d.regression ? 1 : 0;
        if (regressionsOnly && !d.regression)
            continue;
        ++shown;
        // Reached only for a difference that is shown, so no heading stands without a line below
        // it.
        if (group == nullptr || *group != d.path) {
            group = &d.path;
            if (colour)
                out.Literal(kBold);
            const std::string path = PathText(d.path);
            // Escaped, so that a newline in a description cannot split the heading; the colour
            // sequences go out separately, as they are.
            out.JsonText(path.data(), path.size());
            if (colour)
                out.Literal(kPlain);
            out.Put('\n');
        }
        out.Literal("  ");
        if (colour)
            out.Append(d.regression ? kRed : kGreen);
        Line(out, d);
        if (colour)
            out.Literal(kPlain);
        out.Put('\n');
    }
    if (shown == 0)
        out.Append(regressionsOnly ? "no regressions\n" : "no differences\n");
    else {
        // Counts the whole list, even with regressionsOnly: 5 differences of which 2 are
        // regressions show two lines but end in "5 differences, 2 regressions".
        out.UInt(differences.size());
        out.Append(differences.size() == 1 ? " difference, " : " differences, ");
        out.UInt(regressions);
        out.Append(regressions == 1 ? " regression\n" : " regressions\n");
    }
    // Flush throws when the stream has failed; leaving the last bytes to the destructor would lose
    // that error.
    out.Flush();
}

void WriteDiffJson(std::ostream& stream, const std::vector<RunDifference>& differences,
                   bool regressionsOnly) {
    TextOut out(stream);
    std::size_t regressions = 0;
    // Needs its own pass, because the total is written ahead of the array it sums up.
    for (const RunDifference& d : differences)
        regressions += d.regression ? 1 : 0;
    out.Literal("{\"format\":\"runjournal-diff\",\"format_version\":1,\"regressions\":");
    out.UInt(regressions);
    out.Literal(",\"differences\":[");
    // A flag rather than an index, since the filter may skip the first entries and the comma
    // depends on what was written.
    bool first = true;
    for (const RunDifference& d : differences) {
        if (regressionsOnly && !d.regression)
            continue;
        out.Append(first ? "\n{\"kind\":\"" : ",\n{\"kind\":\"");
        first = false;
        out.Append(DifferenceKindName(d.kind));
        out.Literal("\",\"regression\":");
        out.Append(d.regression ? "true" : "false");
        out.Literal(",\"path\":[");
        // Empty for the report itself, which gives "path":[] here where the text form says
        // "(report)".
        const std::vector<PathStep> steps = d.path.Steps();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            out.Append(i == 0 ? "{\"type\":" : ",{\"type\":");
            const char* type = LogItem::GetTypeName(steps[i].type);
            if (*type == '\0')
                out.Literal("null"); // a value outside the enumeration
            else
                JsonString(out, type);
            out.Literal(",\"type_value\":");
            // Written for named types too, so a reader can still tell types apart where "type" is
            // null.
            out.Int(steps[i].type);
            out.Put(',');
            // JsonMember writes no comma of its own, hence the Put before it. A description that
            // is not valid UTF-8 also gets a "description_base64" member.
            out.JsonMember("description", steps[i].descr);
            out.Put('}');
        }
        out.Put(']');
        switch (d.kind) {
        case DifferenceKind::StatusChanged:
            out.Literal(",\"base_status\":");
            out.Int(d.base_status);
            out.Literal(",\"new_status\":");
            out.Int(d.new_status);
            break;
        case DifferenceKind::NewFatal:
        case DifferenceKind::NewWarning:
        case DifferenceKind::ResolvedFatal:
        case DifferenceKind::ResolvedWarning:
            out.Put(',');
            out.JsonMember("message", d.message);
            out.Literal(",\"count\":");
            out.Int(d.count);
            break;
        case DifferenceKind::Slower:
        case DifferenceKind::Faster:
            // Exact nanoseconds, with neither the rounding nor the percentage of the text form.
            out.Literal(",\"base_ns\":");
            out.Int(d.base_ns);
            out.Literal(",\"new_ns\":");
            out.Int(d.new_ns);
            break;
        case DifferenceKind::FieldChanged:
            out.Put(',');
            out.JsonMember("field", d.field);
            // A side without the field has its member left out, not set to null, so its absence
            // tells that the run lacked the field.
            if (d.has_base_value) {
                out.Literal(",\"base_value\":{");
                detail::JsonFieldValueMember(out, d.base_value);
                out.Put('}');
            }
            if (d.has_new_value) {
                out.Literal(",\"new_value\":{");
                detail::JsonFieldValueMember(out, d.new_value);
                out.Put('}');
            }
            break;
        // The kind and the path already say everything about these two.
        case DifferenceKind::ObjectAdded:
        case DifferenceKind::ObjectRemoved:
            break;
        }
        out.Put('}');
    }
    out.Literal("\n]}\n");
    out.Flush();
}

} // namespace runjournal
