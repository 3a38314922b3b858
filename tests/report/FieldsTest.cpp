// Fields on items and messages, the item scope and formatted messages.
#include "report/Format.h"
#include "report/RunJournal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

using runjournal::Field;
using runjournal::Fields;
using runjournal::FieldValue;
using Kind = runjournal::FieldValue::Kind;

namespace {

// Builds one expected field, so a whole Fields list can be written inline and compared in order
// with what the report returns.
Field F(const char* key, FieldValue value) {
    return Field{key, std::move(value)};
}

} // namespace

// Each row builds a value from a different C++ type and checks which kind it is stored as and how
// it prints. The conversion tests after the loop use values that the table does not need.
TEST(Fields, ValuesKeepTheirKind) {
    struct Case {
        FieldValue value;
        Kind kind;
        const char* text;
    };
    // The numbers sit on the edges of the types. -9007199254740993 is -(2^53 + 1), which a double
    // cannot hold, so its exact text shows that it stayed an integer. UINT64_MAX does not fit a
    // signed 64-bit integer, so it becomes REAL and rounds to 2^64. 0.1f is widened to double and
    // shows the float's rounding. A literal such as "gap" must not turn into a bool through its
    // pointer, and a null pointer becomes empty text.
    const Case cases[] = {
        {FieldValue(3), Kind::INTEGER, "3"},
        {FieldValue(std::int64_t{-9007199254740993}), Kind::INTEGER, "-9007199254740993"},
        {FieldValue(std::uint64_t{UINT64_MAX}), Kind::REAL, "1.8446744073709552e+19"},
        {FieldValue(0.45), Kind::REAL, "0.45"},
        {FieldValue(0.1f), Kind::REAL, "0.10000000149011612"},
        {FieldValue(std::numeric_limits<double>::infinity()), Kind::REAL, "inf"},
        {FieldValue(true), Kind::BOOLEAN, "true"},
        {FieldValue("gap"), Kind::TEXT, "gap"},
        {FieldValue(std::string("\xff bytes")), Kind::TEXT, "\xff bytes"},
        {FieldValue(static_cast<const char*>(nullptr)), Kind::TEXT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.kind, c.value.GetKind());
        EXPECT_EQ(c.text, c.value.ToString());
    }
    double number = 0;
    // GetNumber tells by its return value whether the field is numeric and writes the result
    // through its argument. The integer 7 arrives as 7.0, while the text "7" is refused, not
    // parsed.
    EXPECT_TRUE(FieldValue(7).GetNumber(number));
    EXPECT_EQ(7.0, number);
    EXPECT_FALSE(FieldValue("7").GetNumber(number));
    // GetInteger does not convert: on text it throws, so a caller unsure of the kind has to check
    // GetKind first.
    EXPECT_THROW(FieldValue("7").GetInteger(), std::bad_variant_access);
}

TEST(Fields, SetOnItemsKeepFirstOrderAndLastValue) {
    RunJournal report("R");
    LogItem& file = report.AddItem("a.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    // SetField returns the item, so calls can be chained. The second "points" replaces 3184 with
    // 3185 in place, which is why it still comes before "gap_mm" in the expected list.
    file.SetField("points", 3184).SetField("gap_mm", 0.45).SetField("points", 3185);
    // Index -1 is the root, which carries fields like any item.
    report.GetItem(-1).SetField("host", "cutter-7");
    EXPECT_EQ((Fields{F("points", 3185), F("gap_mm", 0.45)}), file.GetFields());
    EXPECT_EQ((Fields{F("host", "cutter-7")}), report.GetItemFields(-1));
    // With one item in the report the valid indices are -1 and 0, so 1 and -2 are the nearest bad
    // ones on either side.
    EXPECT_THROW(report.GetItemFields(1), std::out_of_range);
    EXPECT_THROW(report.GetItemFields(-2), std::out_of_range);

    // A copy of an item belongs to no report: it has no fields to set or read.
    LogItem copy = file;
    copy.SetField("points", 1);
    EXPECT_TRUE(copy.GetFields().empty());
    // The write of 1 through the copy did not reach the item it was copied from.
    EXPECT_EQ(3185, file.GetFields()[0].value.GetInteger());
}

// Fields set in any order across many items: on the newest item, on older
// ones (whose fields then move to the end of the table, leaving holes that
// are compacted away), with keys set again and messages with duplicate keys
// between them. Every item reads back as a plain map of lists says, also in
// a copy and after Clear.
TEST(Fields, AnyOrderOfSettingsReadsBackAsSet) {
    RunJournal report("R");
    // What each item should hold, keyed by item index with -1 for the root. An item that never got
    // a field has no entry.
    std::map<int, runjournal::Fields> model;
    // Makes the same change in the report and in the model. The model states the rule in its
    // simplest form: a known key gets its new value where it stands, a new key goes to the end.
    const auto set = [&](int idx, const std::string& key, runjournal::FieldValue value) {
        report.GetItem(idx).SetField(key, value);
        runjournal::Fields& fields = model[idx];
        for (runjournal::Field& field : fields)
            if (field.key == key) {
                field.value = value;
                return;
            }
        fields.push_back({key, value});
    };
    // Compares every index from the root to the last item. An index without a model entry must
    // read back as an empty list, which catches fields that leak from one item to another.
    const auto check = [&](const RunJournal& r, const char* when) {
        SCOPED_TRACE(when);
        for (int idx = -1; idx < r.GetItemCount(); ++idx) {
            const auto found = model.find(idx);
            EXPECT_EQ(found == model.end() ? runjournal::Fields() : found->second,
                      r.GetItemFields(idx))
                << "item " << idx;
        }
    };
    // The fixed seed makes a failure repeatable with the same build. Another compiler or standard
    // library may draw a different sequence, because the distribution's algorithm and the order in
    // which call arguments are evaluated are not fixed. The test does not depend on it: report and
    // model receive the same drawn values.
    std::mt19937 random(27);
    // Draws from 0 to n - 1, so n must be at least 1.
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Few keys make repeats frequent, so values are often replaced and not just appended. The last
    // one is long enough that std::string normally keeps it on the heap, which exercises ownership
    // when fields are moved.
    const char* const keys[] = {"a", "b", "c", "a key longer than a short string's buffer"};
    for (int step = 0; step < 3000; ++step) {
        const int count = report.GetItemCount();
        switch (below(6)) {
        case 0:
            report.AddItem("item", LogItem::FILE, LogItem::INFO, LogItem::NONE);
            break;
        case 1: // the newest item
            // Without this guard an empty report would give index -1 and write to the root instead
            // of to the newest item.
            if (count > 0)
                set(count - 1, keys[below(4)], below(100));
            break;
        // The index is below(count + 1) - 1: with 3 items the draw is 0 to 3 and the index -1 to
        // 2. The added 1 also keeps the draw valid while the report is empty. The text has 0 to 39
        // characters, so both short and long strings occur.
        case 2: // any item or the root: moves its fields to the end
        case 3:
            set(below(count + 1) - 1, keys[below(4)], std::string(below(40), 't'));
            break;
        case 4: { // a message with fields, a key twice
            report.Warning("w", LogItem::UNKNOWN, {{"a", 1}, {"b", 2.5}, {"a", true}});
            // No item is open and the type is UNKNOWN, so the call adds the message alone and it
            // is the last item. Its repeated "a" follows the SetField rule: first position, last
            // value.
            model[report.GetItemCount() - 1] = {{"a", true}, {"b", 2.5}}; // the newest item
            break;
        }
        default:
            break;
        }
    }
    check(report, "built");
    // The copy is made from a table that has been through many moves, and is checked against the
    // same model.
    const RunJournal copy(report);
    check(copy, "copied");
    report.Clear();
    // Clear drops the items but not the root's fields, so the model loses every entry except -1.
    // The loop continues from the iterator that erase returns, since the erased one is no longer
    // valid.
    for (auto it = model.begin(); it != model.end();)
        it = it->first == -1 ? std::next(it) : model.erase(it);
    check(report, "cleared: the root's fields stay");
    set(-1, "after", 1);
    // Numbering starts again at 0 after Clear, so this item reuses an index that had fields
    // before. Only the "a" set next may show up on it.
    report.AddItem("again", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    set(0, "a", 2);
    check(report, "after Clear");
}

// Texts are stored once per run of equal values of a key, and replaced
// texts are dropped once they outweigh the rest: values set again and again
// (a progress text, longer each time) read back as last set, on every item,
// also where items shared a text before one of them got another.
TEST(Fields, TextsSetAgainAndAgainReadBackAsLastSet) {
    RunJournal report("R");
    const std::string shared(40, 's');
    for (int i = 0; i < 100; ++i)
        report.AddItem("piece", LogItem::PIECE, LogItem::INFO, LogItem::NONE)
            .SetField("state", shared)
            .SetField("n", i);
    report.GetItem(7).SetField("state", "other");
    for (int step = 0; step < 20000; ++step) // about 3 MB of texts set on one key
        report.GetItem(-1).SetField("progress",
                                    std::string(100 + step % 100, 'p') + std::to_string(step));
    const RunJournal copy(report);
    for (const RunJournal* r : {static_cast<const RunJournal*>(&report), &copy}) {
        EXPECT_EQ((Fields{F("progress", std::string(199, 'p') + "19999")}), r->GetItemFields(-1));
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ((Fields{F("state", i == 7 ? std::string("other") : shared), F("n", i)}),
                      r->GetItemFields(i))
                << "item " << i;
    }
}

// Follows the fields through copy construction, copy assignment, move construction and Clear.
TEST(Fields, TravelWithTheReportAndGoWithClear) {
    RunJournal report("R");
    report.AddItem("a.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE).SetField("n", 1);
    RunJournal copy(report);
    copy.GetItem(0).SetField("n", 2);
    // The two reports share no field storage: setting "n" to 2 in the copy leaves 1 in the
    // original.
    EXPECT_EQ(1, report.GetItem(0).GetFields()[0].value.GetInteger());
    EXPECT_EQ(2, copy.GetItem(0).GetFields()[0].value.GetInteger());
    RunJournal assigned;
    assigned = copy;
    EXPECT_EQ(copy.GetItemFields(0), assigned.GetItemFields(0));
    RunJournal moved(std::move(assigned));
    EXPECT_EQ(copy.GetItemFields(0), moved.GetItemFields(0));
    // A moved-from report has to be empty, a firmer promise than the valid but unspecified state
    // usual for standard library types.
    EXPECT_EQ(0, assigned.GetItemCount());
    moved.GetItem(-1).SetField("host", "cutter-7");
    moved.Clear();
    moved.AddItem("b.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    EXPECT_TRUE(moved.GetItemFields(0).empty()); // the new item 0 has none of the old one's
    EXPECT_EQ((Fields{F("host", "cutter-7")}), moved.GetItemFields(-1)); // as the root's descr
}

// The field list is an extra last argument of Warning, Error and Info, and the returned reference
// is the new message item.
TEST(Fields, MessagesTakeFieldsAsTheyAreAdded) {
    RunJournal report("R");
    report.OpenItem("Front", LogItem::MODEL, LogItem::INFO, LogItem::NONE);
    LogItem& warning =
        report.Warning("gap too wide", LogItem::MODEL, {{"gap_mm", 0.45}, {"point", 17}});
    EXPECT_EQ(LogItem::MESSAGE, warning.GetType());
    EXPECT_EQ(LogItem::WARNING, warning.GetStatus());
    EXPECT_EQ("gap too wide", warning.GetDescr());
    // "Front" is an open MODEL, so a message for MODEL goes directly below it.
    EXPECT_EQ(&report.GetItem(0), warning.GetParentItem());
    EXPECT_EQ((Fields{F("gap_mm", 0.45), F("point", 17)}), warning.GetFields());
    // Error gives the status FATAL, and an empty field list is accepted.
    EXPECT_EQ(LogItem::FATAL, report.Error("no rule table", LogItem::MODEL, {}).GetStatus());
    EXPECT_EQ(LogItem::INFO, report.Info("read", LogItem::MODEL, {{"ok", true}}).GetStatus());
}

TEST(ItemScope, ClosesItsItemAndWhatIsLeftOpenBelowIt) {
    RunJournal report("R");
    {
        // Status and saved state are left out here, and the next two checks fix their defaults as
        // INFO and NONE.
        auto step = report.Open("Import", LogItem::ACTIVITY);
        EXPECT_EQ(LogItem::INFO, step->GetStatus());
        EXPECT_EQ(LogItem::NONE, step->GetSaved());
        report.OpenItem("a.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
        report.OpenItem("Front", LogItem::MODEL, LogItem::INFO, LogItem::NONE);
        EXPECT_EQ(2, report.GetCurrentItemIndex());
    }
    // The scope opened item 0, with items 1 and 2 still open below it. Its destructor closes all
    // three, so the cursor returns to the root.
    EXPECT_EQ(-1, report.GetCurrentItemIndex());
    // Closing through the scope also records an end time for the item.
    EXPECT_NE(-1, report.GetItemTimes(0).end_ns);

    // Closed by hand before the scope ends: the scope closes nothing more.
    report.OpenItem("outer", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    {
        auto step = report.Open("inner", LogItem::ACTIVITY, LogItem::WARNING, LogItem::SAVED);
        EXPECT_EQ(LogItem::SAVED, step->GetSaved());
        // "outer" is item 3 and "inner" item 4. This call closes "inner", so a destructor that
        // simply closed the current item would wrongly close "outer".
        report.CloseItem();
    }
    EXPECT_EQ(3, report.GetCurrentItemIndex()); // "outer" stays open
    {
        auto first = report.Open("moved", LogItem::FILE);
        // After the move only `second` may close item 5. Both scopes are destroyed at the end of
        // the block, and a second close would hit "outer".
        runjournal::ItemScope second(std::move(first));
        EXPECT_EQ(5, second.Index());
    } // closed once, by the scope it moved into
    EXPECT_EQ(3, report.GetCurrentItemIndex());
}

// Runs one step three ways while an exception leaves its scope: untouched, marked as succeeded
// before the throw, and failed by hand with the exception's text.
TEST(ItemScope, AnExceptionMarksTheStepFatalUnlessItSucceeded) {
    struct Case {
        const char* name;
        bool succeeded;
        bool failedByHand;
        LogItem::Status status;
        const char* message; // below the step; null for none
    };
    const Case cases[] = {
        {"left by an exception", false, false, LogItem::FATAL, "ended by an exception"},
        {"succeeded, then thrown", true, false, LogItem::INFO, nullptr},
        {"failed with the exception's text", false, true, LogItem::FATAL, "disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunJournal report("R");
        try {
            auto step = report.Open("Export", LogItem::ACTIVITY);
            try {
                if (c.succeeded)
                    step.Succeeded();
                // Thrown inside the inner try, so the step is still alive in the handler and can
                // take the exception's text.
                throw std::runtime_error("disk full");
            } catch (const std::exception& e) {
                if (c.failedByHand)
                    step.Fail(e);
                // The rethrow is what makes the scope's destructor run during unwinding. After
                // Fail it must add no second message, so the item count stays at 2.
                throw;
            }
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(-1, report.GetCurrentItemIndex());
        EXPECT_EQ(c.status, report.GetItem(0).GetStatus());
        // One item is the step alone, two are the step and its message. The assertion stops the
        // test before item 1 is read if it does not exist.
        ASSERT_EQ(c.message ? 2 : 1, report.GetItemCount());
        if (c.message) {
            EXPECT_EQ(c.message, report.GetItem(1).GetDescr());
            EXPECT_EQ(LogItem::FATAL, report.GetItem(1).GetStatus());
            EXPECT_EQ(&report.GetItem(0), report.GetItem(1).GetParentItem());
        }
    }
    // Leaving normally never marks the step.
    RunJournal report("R");
    { auto step = report.Open("Import", LogItem::ACTIVITY); }
    EXPECT_EQ(LogItem::INFO, report.GetItem(0).GetStatus());
}

TEST(FormattedMessages, TextIsFormattedAndArgumentsBecomeFields) {
    RunJournal report("R");
    report.OpenItem("Sleeve", LogItem::PIECE, LogItem::INFO, LogItem::NONE);
    const double gap = 0.4512;
    LogItem& warning = report.Warning(LogItem::PIECE, "gap of {:.2f} mm at point {}", gap, 17);
    EXPECT_EQ("gap of 0.45 mm at point 17", warning.GetDescr());
    EXPECT_EQ(LogItem::WARNING, warning.GetStatus());
    EXPECT_EQ(
        (Fields{F("arg0", 0.4512), F("arg1", 17), F("rj.format", "gap of {:.2f} mm at point {}")}),
        warning.GetFields());

    const std::string file = "shirt.dat";
    LogItem& info =
        report.Info(LogItem::PIECE, "{} points in {} ({})", fmt::arg("points", 3184), file, true);
    EXPECT_EQ("3184 points in shirt.dat (true)", info.GetDescr());
    EXPECT_EQ((Fields{F("points", 3184), F("arg1", "shirt.dat"), F("arg2", true),
                      F("rj.format", "{} points in {} ({})")}),
              info.GetFields());
    EXPECT_EQ(LogItem::FATAL, report.Error(LogItem::PIECE, "no {}", "rule table").GetStatus());

    // A format string compiled with the host gives the same message.
    LogItem& compiled =
        report.Warning(LogItem::PIECE, FMT_COMPILE("gap of {:.2f} mm at point {}"), gap, 17);
    EXPECT_EQ(warning.GetDescr(), compiled.GetDescr());
    EXPECT_EQ(warning.GetFields(), compiled.GetFields());
    // Keys by position past the first sixteen, and a name that is also a
    // position's: the later value wins, the key keeps its first place.
    LogItem& many = report.Info(LogItem::PIECE, "{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}", 0, 1, 2, 3,
                                4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, fmt::arg("arg0", 17));
    EXPECT_EQ("01234567891011121314151617", many.GetDescr());
    const Fields manyFields = many.GetFields();
    ASSERT_EQ(18u, manyFields.size());
    EXPECT_EQ(F("arg0", 17), manyFields[0]);
    EXPECT_EQ(F("arg16", 16), manyFields[16]);
    EXPECT_EQ("rj.format", manyFields[17].key);
}

TEST(FormattedMessages, AFormatThatDoesNotFitLogsItselfAndNeverThrows) {
    RunJournal report("R");
    LogItem* message = nullptr;
    EXPECT_NO_THROW(message = &report.Warning(LogItem::FILE, "{} and {}", 1));
    EXPECT_EQ("{} and {}", message->GetDescr());
    const Fields fields = message->GetFields();
    ASSERT_EQ(3u, fields.size());
    EXPECT_EQ("rj.format_error", fields[2].key);
    EXPECT_FALSE(fields[2].value.GetText().empty());
    // A null text pointer is no text: fmt refuses it, the field is empty.
    const char* none = nullptr;
    EXPECT_NO_THROW(message = &report.Warning(LogItem::FILE, "file {}", none));
    EXPECT_EQ("file {}", message->GetDescr());
    const Fields nullFields = message->GetFields();
    ASSERT_EQ(3u, nullFields.size());
    EXPECT_EQ(F("arg0", ""), nullFields[0]);
    EXPECT_EQ("rj.format_error", nullFields[2].key);
}
