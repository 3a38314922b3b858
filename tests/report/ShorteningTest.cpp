/*
 * Checks what happens when an item of certain types gets a name longer than 20 bytes: the report
 * stores a shortened name, opens the item and adds a WARNING message below it that quotes both
 * names. The tests compare item order, parent, cursor and active report after AddItem, OpenItem
 * and OpenShortenedItem, with Sentence and ExpectWarning describing the expected message. The last
 * tests load a resource library to show which module's strings supply the sentence. They swap
 * module state that outlives a single test, so it has to be put back before the library is closed.
 */
#include "platform/detail/ModuleState.h"
#include "report/RunJournal.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace {

// This repeats the library's built-in wording, so a change to that wording must be made here too.
std::string Sentence(const std::string& kind, const std::string& full,
                     const std::string& shortened) {
    return "The " + kind + " name '" + full + "' was truncated to '" + shortened +
           "' to follow the Cutwise restrictions";
}

// `n` characters naming a `kind` object, e.g. "Model-xxxx".
std::string NameOf(const std::string& kind, std::size_t n) {
    // Names of one kind that differ only in length share their beginning, so NameOf("Piece", 20)
    // equals the first 20 bytes of NameOf("Piece", 21). LimitIsTwentyBytes relies on this. A
    // length below that of the prefix would cut the prefix.
    std::string name = kind + "-";
    name.resize(n, 'x');
    return name;
}

// The message has to exist already, so callers first assert the item count. The parent is compared
// by address, which proves that it is the report's own item and not a copy.
void ExpectWarning(RunJournal& r, int idx, int parentIdx, const std::string& text) {
    LogItem& message = r.GetItem(idx);
    EXPECT_EQ(message.GetType(), LogItem::MESSAGE) << idx;
    EXPECT_EQ(message.GetStatus(), LogItem::WARNING) << idx;
    EXPECT_EQ(message.GetSaved(), LogItem::NONE) << idx;
    EXPECT_EQ(message.GetDescr(), text) << idx;
    EXPECT_EQ(message.GetParentItem(), &r.GetItem(parentIdx)) << idx;
}

TEST(Shortening, EachTypeHasItsOwnSentence) {
    const struct {
        LogItem::Type type;
        const char* kind;
    } cases[] = {
        {LogItem::MODEL, "Model"},
        {LogItem::PIECE, "Piece"},
        {LogItem::STYLE, "Style"},
        {LogItem::NOTCH_TABLE, "Notch table"},
        {LogItem::MARKER, "Marker"},
        {LogItem::RULE_TABLE, "Rule table"},
        {LogItem::DIGITIZE_DATA, "Digitize data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        RunJournal r("report");
        const std::string full = NameOf(c.kind, 25);
        // The item is added as SAVED, but ExpectWarning wants NONE on the message: the warning
        // does not take over the saved state of the item it belongs to.
        r.OpenItem(full, c.type, LogItem::INFO, LogItem::SAVED);
        ASSERT_EQ(r.GetItemCount(), 2);
        EXPECT_EQ(r.GetItem(0).GetType(), c.type);
        EXPECT_EQ(r.GetItem(0).GetDescr(), full.substr(0, 20));
        ExpectWarning(r, 1, 0, Sentence(c.kind, full, full.substr(0, 20)));
    }
}

// A count of 1 shows that no warning was added, and a cursor still at -1 shows that AddItem did
// not open the item, as it does when it shortens a name.
TEST(Shortening, OtherTypesAreNeverShortened) {
    const std::string name = NameOf("Long", 300);
    for (const LogItem::Type type :
         {LogItem::UNKNOWN, LogItem::ACTIVITY, LogItem::FILE, LogItem::SIZE, LogItem::MESSAGE}) {
        RunJournal r("report");
        r.AddItem(name, type, LogItem::INFO, LogItem::NONE);
        ASSERT_EQ(r.GetItemCount(), 1) << type;
        EXPECT_EQ(r.GetItem(0).GetDescr(), name) << type;
        EXPECT_EQ(r.GetCurrentItemIndex(), -1) << type;
    }
}

TEST(Shortening, LimitIsTwentyBytes) {
    RunJournal r("report");
    const std::string twenty = NameOf("Piece", 20);
    r.AddItem(twenty, LogItem::PIECE, LogItem::INFO, LogItem::NONE);
    ASSERT_EQ(r.GetItemCount(), 1);
    EXPECT_EQ(r.GetItem(0).GetDescr(), twenty);
    EXPECT_EQ(r.GetCurrentItemIndex(), -1);

    const std::string twentyOne = NameOf("Piece", 21);
    // One byte over the limit gives two new items, the piece at index 1 and its warning at index
    // 2. The piece also stays open, so the marker added further down lands below it.
    r.AddItem(twentyOne, LogItem::PIECE, LogItem::INFO, LogItem::NONE);
    ASSERT_EQ(r.GetItemCount(), 3);
    EXPECT_EQ(r.GetItem(1).GetDescr(), twenty);
    ExpectWarning(r, 2, 1, Sentence("Piece", twentyOne, twenty));

    // Twelve two-byte characters are 24 bytes; the cut keeps 20 of them.
    std::string wide;
    for (int i = 0; i < 12; ++i)
        wide += "\xC3\xA9";
    r.AddItem(wide, LogItem::MARKER, LogItem::INFO, LogItem::NONE);
    ASSERT_EQ(r.GetItemCount(), 5);
    EXPECT_EQ(r.GetItem(3).GetDescr(), wide.substr(0, 20));
    ExpectWarning(r, 4, 3, Sentence("Marker", wide, wide.substr(0, 20)));
}

// Repeats `text` `n` times.
std::string Times(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// A valid UTF-8 name is cut after its last whole character within 20 bytes;
// a name with any byte sequence that is not UTF-8 is cut at 20 bytes.
TEST(Shortening, CutKeepsWholeCharactersOfAValidUtf8Name) {
    const std::string ae = "\xC3\x84";           // U+00C4, 2 bytes
    const std::string euro = "\xE2\x82\xAC";     // U+20AC, 3 bytes
    const std::string grin = "\xF0\x9F\x98\x80"; // U+1F600, 4 bytes
    // The expected length is the last character boundary at or before 20. One "a" and ten 2-byte
    // characters make 21 bytes with boundaries at 1, 3, ... 19, 21, so 19 bytes are kept. With a
    // stray "\xFF" at the end the whole name counts as invalid, and the cut at 20 splits the tenth
    // character.
    const struct {
        const char* what;
        std::string name;
        std::size_t kept; // bytes
    } cases[] = {
        {"ASCII", Times(25, "a"), 20},
        {"2-byte character across the limit", "a" + Times(10, ae), 19},
        {"2-byte characters ending on the limit", Times(11, ae), 20},
        {"3-byte character across the limit", "ab" + Times(7, euro), 20},
        {"3-byte character one byte past the limit", "a" + Times(7, euro), 19},
        {"3-byte character two bytes past the limit", Times(7, euro), 18},
        {"4-byte character across the limit", "a" + Times(5, grin), 17},
        {"4-byte characters ending on the limit", Times(6, grin), 20},
        {"NUL bytes are characters too", "x" + std::string(18, '\0') + euro, 19},
        {"stray continuation byte", "a" + Times(10, ae) + "\x84", 20},
        {"lone lead byte before the end", Times(9, ae) + "\xC3" + "abc", 20},
        {"truncated sequence at the end", "a" + Times(10, ae) + "\xE2\x82", 20},
        {"overlong form", "\xC0\xAF" + Times(10, ae), 20},
        {"surrogate", "\xED\xA0\x80" + Times(9, ae), 20},
        {"above U+10FFFF", "\xF4\x90\x80\x80" + Times(9, ae), 20},
        {"byte 0xFF", "a" + Times(10, ae) + "\xFF", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunJournal r("report");
        r.OpenItem(c.name, LogItem::MODEL, LogItem::INFO, LogItem::NONE);
        ASSERT_EQ(r.GetItemCount(), 2);
        const std::string kept = c.name.substr(0, c.kept);
        EXPECT_EQ(r.GetItem(0).GetDescr(), kept);
        // c_str() ends both names at their first NUL, because the sentence quotes them only up to
        // there. In the NUL case it names 'x' twice, while the item itself keeps all 19 bytes,
        // NULs included.
        ExpectWarning(r, 1, 0, Sentence("Model", c.name.c_str(), kept.c_str()));
    }
}

// On the shortening path AddItem acts like OpenItem: the cursor moves to the new item and the
// report becomes the active one. The second report is created first so that this switch can be
// seen.
TEST(Shortening, AddItemHangsTheShortenedItemBelowTheOpenOneAndOpensIt) {
    RunJournal r("report");
    r.OpenItem(std::string("S"), LogItem::STYLE, LogItem::INFO, LogItem::NONE);
    RunJournal other("other"); // now the active report
    const std::string piece = NameOf("Piece", 25);

    LogItem& added = r.AddItem(piece, LogItem::PIECE, LogItem::WARNING, LogItem::NOT_SAVED);
    ASSERT_EQ(r.GetItemCount(), 3);
    // The returned reference is the shortened item, not the warning that was added after it.
    EXPECT_EQ(&added, &r.GetItem(1));
    EXPECT_EQ(added.GetParentItem(), &r.GetItem(0));
    EXPECT_EQ(added.GetStatus(), LogItem::WARNING);
    EXPECT_EQ(added.GetSaved(), LogItem::NOT_SAVED);
    EXPECT_EQ(r.GetCurrentItemIndex(), 1);
    EXPECT_EQ(&RunJournal::GetActive(), &r);
    ExpectWarning(r, 2, 1, Sentence("Piece", piece, piece.substr(0, 20)));
    EXPECT_TRUE(r.CloseItem());
    EXPECT_EQ(r.GetCurrentItemIndex(), 0);
}

TEST(Shortening, AddItemIgnoresTheParentItNames) {
    RunJournal r("report");
    r.OpenItem(std::string("A"), LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    const std::string marker = NameOf("Marker", 30);

    // The call names the root as parent, but a name of 30 bytes takes the shortening path, which
    // places the item below the open one. Item 1 therefore hangs below item 0 and not below -1.
    r.AddItem(-1, marker, LogItem::MARKER, LogItem::INFO, LogItem::NONE);
    ASSERT_EQ(r.GetItemCount(), 3);
    EXPECT_EQ(r.GetItem(1).GetDescr(), marker.substr(0, 20));
    EXPECT_EQ(r.GetItem(1).GetParentItem(), &r.GetItem(0));
    EXPECT_EQ(r.GetCurrentItemIndex(), 1);
    ExpectWarning(r, 2, 1, Sentence("Marker", marker, marker.substr(0, 20)));
}

TEST(Shortening, OpenItemOfALongModelInANewReport) {
    RunJournal r("report");
    const std::string model = NameOf("Model", 21);

    LogItem& opened = r.OpenItem(model, LogItem::MODEL, LogItem::INFO, LogItem::NONE);
    ASSERT_EQ(r.GetItemCount(), 2);
    EXPECT_EQ(&opened, &r.GetItem(0));
    EXPECT_EQ(opened.GetType(), LogItem::MODEL);
    EXPECT_EQ(opened.GetDescr(), model.substr(0, 20));
    EXPECT_EQ(opened.GetParentItem(), &r.GetItem(-1));
    EXPECT_EQ(r.GetCurrentItemIndex(), 0);
    ExpectWarning(r, 1, 0, Sentence("Model", model, model.substr(0, 20)));
    EXPECT_EQ(&RunJournal::GetActive(), &r);
}

// Two warnings come out, in a fixed order. The first tells that the 25-byte short name was cut to
// 20 bytes; the second pairs the 40-byte full name with the short name as it was passed in, before
// that cut.
TEST(Shortening, OpenShortenedItemShortensALongShortNameFirst) {
    RunJournal r("report");
    const std::string shortName = NameOf("Style", 25);
    const std::string fullName = NameOf("Style", 40);

    LogItem& opened =
        r.OpenShortenedItem(shortName, fullName, LogItem::STYLE, LogItem::INFO, LogItem::NONE);
    ASSERT_EQ(r.GetItemCount(), 3);
    EXPECT_EQ(&opened, &r.GetItem(0));
    EXPECT_EQ(opened.GetDescr(), shortName.substr(0, 20));
    EXPECT_EQ(r.GetCurrentItemIndex(), 0);
    ExpectWarning(r, 1, 0, Sentence("Style", shortName, shortName.substr(0, 20)));
    ExpectWarning(r, 2, 0, Sentence("Style", fullName, shortName));
}

// The warning is added even when the type has no sentence, so callers can count on one message
// below the item; its text is then empty.
TEST(Shortening, OpenShortenedItemOfATypeWithoutSentenceWarnsEmpty) {
    RunJournal r("report");
    LogItem& opened = r.OpenShortenedItem("short", "the full file name", LogItem::FILE,
                                          LogItem::INFO, LogItem::NONE);
    ASSERT_EQ(r.GetItemCount(), 2);
    EXPECT_EQ(&opened, &r.GetItem(0));
    EXPECT_EQ(opened.GetDescr(), "short");
    EXPECT_EQ(r.GetCurrentItemIndex(), 0);
    ExpectWarning(r, 1, 0, "");
}

TEST(Shortening, SentenceComesFromTheLibraryWhateverTheHostsModuleState) {
    void* resources = dlopen(RJ_TEST_STRINGS_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(resources, nullptr) << dlerror();
    AFX_MODULE_STATE host = {nullptr, resources};
    {
        // The inner block ends before dlclose, so the host state is no longer in force when its
        // resource handle becomes invalid.
        AFX_MAINTAIN_STATE2 hostGuard(&host);
        RunJournal r("report");
        const std::string model = NameOf("Model", 21);
        r.OpenItem(model, LogItem::MODEL, LogItem::INFO, LogItem::NONE);
        ASSERT_EQ(r.GetItemCount(), 2);
        ExpectWarning(r, 1, 0, Sentence("Model", model, model.substr(0, 20)));
        // Looking up the sentence must leave the host's module state in force for the code that
        // runs after the call.
        EXPECT_EQ(AfxGetModuleState(), &host);
    }
    dlclose(resources);
}

} // namespace

// With a resource library as the library's own resource handle (what start-up
// sets for a translation), its sentences are used with the two names; one
// that refers to anything else, or reads a name as another type, gives way to
// the library's own sentence.
TEST(Shortening, TranslatedSentencesGetExactlyTheTwoNames) {
    void* resources = dlopen(RJ_TEST_STRINGS_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(resources, nullptr) << dlerror();
    // The load is asserted before this point, so a failed dlopen returns while the library's
    // handle is still unchanged.
    AFX_MODULE_STATE* own = AfxGetStaticModuleState();
    const HINSTANCE ownResources = own->m_hCurrentResourceHandle;
    own->m_hCurrentResourceHandle = resources;
    // In the DIGITIZE_DATA text the short name has 20 characters, so a minimum width of 8 adds no
    // padding, and a precision of 3 cuts "Object-..." to "Obj".
    const struct {
        LogItem::Type type;
        std::string expected; // with F for the full and S for the short name
    } cases[] = {
        {LogItem::MODEL, "Test model: 'S' stands for 'F'"},
        {LogItem::DIGITIZE_DATA, "[S|Obj]"},                     // "[%2!-8s!|%1!.3s!]"
        {LogItem::MARKER, Sentence("Marker", "F", "S")},         // "%3!s! and %1"
        {LogItem::RULE_TABLE, Sentence("Rule table", "F", "S")}, // "%1!d!"
        {LogItem::PIECE, Sentence("Piece", "F", "S")},           // missing id: the library's own
    };
    for (const auto& c : cases) {
        RunJournal r("report");
        const std::string full = NameOf("Object", 24);
        r.OpenItem(full, c.type, LogItem::INFO, LogItem::NONE);
        std::string expected;
        // Each capital F or S is replaced, so the expected texts above must not contain these
        // letters anywhere else.
        for (char ch : c.expected)
            expected += ch == 'F' ? full : ch == 'S' ? full.substr(0, 20) : std::string(1, ch);
        ExpectWarning(r, 1, 0, expected);
    }
    // Restore the handle before closing the library; otherwise later lookups would use a closed
    // one.
    own->m_hCurrentResourceHandle = ownResources;
    dlclose(resources);
}
