// Bad files get clear errors, and a torn end is dropped: the reader against
// files damaged in every way that matters, with the file cut at a record
// boundary as the oracle for what must be kept.
#include "JournalBytes.h"
#include "JournalCheck.h"
#include "TempDir.h"
#include "report/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

using L = LogItem;

void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// The offsets of the records: after the 64-byte header, each record is a
// checksum, a length and that many bytes, the next one at a multiple of 4.
std::vector<std::size_t> RecordOffsets(const Bytes& b) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 64; at + 8 <= b.size() && U32At(b, at + 4) != 0;
         at = (at + 8 + U32At(b, at + 4) + 3) / 4 * 4)
        offsets.push_back(at);
    return offsets;
}

// A finished journal of a small job, its bytes and its record offsets.
struct Journal {
    TempDir dir;
    std::string path = dir.File("job.rjl");
    Bytes bytes;
    std::vector<std::size_t> records;

    Journal() {
        RunJournal report("job");
        report.StartJournal(path);
        BuildNightBatch(report);
        report.OpenItem("open", L::FILE, L::INFO, L::NONE);
        report.Warning("warned", L::UNKNOWN);
        report.GetItem(-1).Refresh();
        report.CloseItem();
        report.StopJournal();
        bytes = ReadFile(path);
        records = RecordOffsets(bytes);
    }
    // The report the first bytes up to `offset` hold.
    RunJournal Prefix(std::size_t offset) {
        const std::string cut = dir.File("cut.rjl");
        WriteFile(cut, bytes.substr(0, offset));
        return RunJournal::LoadJournal(cut);
    }
    std::string Write(const Bytes& changed) {
        const std::string other = dir.File("changed.rjl");
        WriteFile(other, changed);
        return other;
    }
};

// The checksum of a header or a record: the low 32 bits of XXH3.
std::uint32_t Checksum(const Bytes& b, std::size_t at, std::size_t bytes) {
    return static_cast<std::uint32_t>(XXH3_64bits(b.data() + at, bytes));
}

// The header with a field changed and its checksum made good again.
Bytes WithHeaderField(Bytes b, std::size_t at, std::uint32_t value) {
    PutU32(b, at, value);
    PutU32(b, 60, Checksum(b, 0, 60));
    return b;
}

// A record of `kind` with a good checksum, padded to the next record's place.
Bytes Record(std::uint8_t kind, const Bytes& payload) {
    Bytes record(8, '\0');
    record += static_cast<char>(kind);
    record += payload;
    PutU32(record, 4, static_cast<std::uint32_t>(record.size() - 8));
    PutU32(record, 0, Checksum(record, 4, record.size() - 4));
    return record + Bytes((4 - record.size() % 4) % 4, '\0');
}

} // namespace

TEST(JournalBadFile, FilesThatAreNoJournalsOrTooNew) {
    Journal journal;
    const struct {
        const char* what;
        Bytes bytes;
        std::int64_t offset;
        const char* fault;
    } cases[] = {
        {"a text file", std::string(100, 't'), 0, "not a journal"},
        {"a short text file", "RJL", 0, "not a journal"},
        {"a damaged header",
         [&] {
             Bytes b = journal.bytes;
             b[20] ^= 1;
             return b;
         }(),
         0, "header is damaged"},
        {"a format that needs a newer reader", WithHeaderField(journal.bytes, 12, 4), 12,
         "needs a reader of version 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = journal.Write(c.bytes);
        JournalLoadInfo info;
        info.salvage = true; // no salvage for a file that is no journal
        try {
            RunJournal::LoadJournal(path, &info);
            ADD_FAILURE() << "no exception";
        } catch (const JournalFormatError& e) {
            EXPECT_EQ(path, e.path());
            EXPECT_EQ(c.offset, e.offset());
            EXPECT_NE(std::string::npos, e.fault().find(c.fault)) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(path));
        }
    }
    EXPECT_THROW(RunJournal::LoadJournal(journal.dir.File("missing.rjl")),
                 std::filesystem::filesystem_error);
}

TEST(JournalBadFile, DamageBeforeTheEndThrowsOrIsSalvaged) {
    Journal journal;
    ASSERT_GT(journal.records.size(), 8u);
    // Damage in each record in turn: a flipped payload byte, a flipped
    // checksum, a length that points elsewhere.
    for (std::size_t k = 0; k + 1 < journal.records.size(); ++k) {
        const std::size_t at = journal.records[k];
        for (const int how : {0, 1, 2}) {
            SCOPED_TRACE("record " + std::to_string(k) + ", damage " + std::to_string(how));
            Bytes b = journal.bytes;
            if (how == 0)
                b[at + 8] ^= 0x40; // the kind
            else if (how == 1)
                b[at] ^= 1;
            else
                PutU32(b, at + 4, U32At(b, at + 4) + 1);
            const std::string path = journal.Write(b);
            try {
                RunJournal::LoadJournal(path);
                ADD_FAILURE() << "no exception";
            } catch (const JournalFormatError& e) {
                EXPECT_EQ(static_cast<std::int64_t>(at), e.offset()) << e.what();
            }
            JournalLoadInfo info;
            info.salvage = true;
            RunJournal salvaged = RunJournal::LoadJournal(path, &info);
            EXPECT_EQ(static_cast<std::int64_t>(at), info.damaged_offset);
            EXPECT_FALSE(info.ended_cleanly);
            EXPECT_EQ(k, info.records);
            RunJournal prefix = journal.Prefix(at);
            EXPECT_EQ("", JournalDifference(prefix, salvaged));
        }
    }
}

TEST(JournalBadFile, ATornEndIsDroppedAndReported) {
    Journal journal;
    const std::size_t last = journal.records.back(); // the end mark
    const std::size_t beforeLast = journal.records[journal.records.size() - 2];
    const struct {
        const char* what;
        Bytes bytes;
        std::size_t keptUpTo; // the records before this offset are kept
    } cases[] = {
        {"cut inside the last record", journal.bytes.substr(0, beforeLast + 10), beforeLast},
        {"cut inside a frame", journal.bytes.substr(0, beforeLast + 3), beforeLast},
        {"the last record's checksum never written",
         [&] {
             Bytes b = journal.bytes.substr(0, last);
             PutU32(b, beforeLast, 0);
             return b + Bytes(4096, '\0');
         }(),
         beforeLast},
        {"the last record half on disk",
         [&] {
             Bytes b = journal.bytes.substr(0, last);
             b[beforeLast + 8 + U32At(b, beforeLast + 4) - 1] ^= 0x11; // its last byte
             return b + Bytes(100, '\0');
         }(),
         beforeLast},
        {"a payload without its frame",
         journal.bytes.substr(0, last) + Bytes(8, '\0') + "payload" + Bytes(50, '\0'), last},
        {"zeros after the last record", journal.bytes.substr(0, last) + Bytes(10000, '\0'), last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JournalLoadInfo info;
        RunJournal loaded = RunJournal::LoadJournal(journal.Write(c.bytes), &info);
        EXPECT_EQ(-1, info.damaged_offset);
        EXPECT_FALSE(info.ended_cleanly);
        const std::size_t dataEnd = c.bytes.find_last_not_of('\0') + 1;
        EXPECT_EQ(dataEnd > c.keptUpTo ? dataEnd - c.keptUpTo : 0, info.torn_bytes);
        RunJournal prefix = journal.Prefix(c.keptUpTo);
        EXPECT_EQ("", JournalDifference(prefix, loaded));
    }
}

TEST(JournalBadFile, RecordKindsAReaderDoesNotKnow) {
    Journal journal;
    const std::size_t last = journal.records.back();
    const Bytes head = journal.bytes.substr(0, last), endMark = journal.bytes.substr(last);
    RunJournal expected = journal.Prefix(journal.bytes.size());

    // A newer writer's note, of a kind from 128 up, is skipped, also in a
    // file of a newer format that this reader may still read, and in one of
    // version 2 (which had no field records: this journal has none).
    for (const Bytes& header :
         {head, WithHeaderField(head, 8, 4), WithHeaderField(WithHeaderField(head, 8, 2), 12, 2)}) {
        JournalLoadInfo info;
        RunJournal loaded =
            RunJournal::LoadJournal(journal.Write(header + Record(200, "a note") + endMark), &info);
        EXPECT_TRUE(info.ended_cleanly);
        EXPECT_EQ(journal.records.size() + 1, info.records);
        EXPECT_EQ(U32At(header, 8), info.format_version);
        EXPECT_EQ("", JournalDifference(expected, loaded));
    }

    // A kind below 128 that the reader does not know stops it; so does a
    // known kind whose fields do not fit, and data after the end mark.
    const struct {
        const char* what;
        Bytes bytes;
        std::size_t at;
    } cases[] = {
        {"an unknown kind", head + Record(100, "must understand") + endMark, last},
        {"an opened item that is no item", head + Record(3, "\x7f") + endMark, last},
        {"an added item whose parent lies outside",
         head + Record(1, Bytes("\x08\x7f\x09\x00", 4)) + endMark, last},
        {"a field running past its record", head + Record(5, "\xff") + endMark, last},
        {"an item field of a value kind unknown",
         head + Record(14, Bytes("\x00\x01k\x09\x00", 5)) + endMark, last},
        {"an item field whose key runs past its record", head + Record(14, "\x00\x7fk") + endMark,
         last},
        {"an item field of a boolean neither 0 nor 1",
         head + Record(14, Bytes("\x00\x01k\x02\x04", 5)) + endMark, last},
        {"an item field of a real cut short",
         head + Record(14, Bytes("\x00\x01k\x01\x00", 5)) + endMark, last},
        {"an item field of no item", head + Record(14, Bytes("\xfe\x0f\x01k\x00\x02", 6)) + endMark,
         last},
        {"data after the end mark", journal.bytes + "trailing", journal.bytes.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = journal.Write(c.bytes);
        try {
            RunJournal::LoadJournal(path);
            ADD_FAILURE() << "no exception";
        } catch (const JournalFormatError& e) {
            EXPECT_EQ(static_cast<std::int64_t>(c.at), e.offset()) << e.what();
        }
        JournalLoadInfo info;
        info.salvage = true;
        RunJournal salvaged = RunJournal::LoadJournal(path, &info);
        EXPECT_EQ(static_cast<std::int64_t>(c.at), info.damaged_offset);
        RunJournal prefix = journal.Prefix(std::min(c.at, last));
        EXPECT_EQ("", JournalDifference(prefix, salvaged));
    }
}
