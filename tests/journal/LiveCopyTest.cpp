// A read that copies a journal while its writer stores into it is no
// snapshot: it can take a record's checksum, already stored, together with
// bytes the checksum covers from before their store. The reader reads such
// a record again before it calls it damage; a record that still fails is
// damage.
#include "JournalBytes.h"
#include "TempDir.h"
#include "journal/detail/JournalWriter.h"
#include "journal/detail/RecordReader.h"
#include "report/LogItem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using L = LogItem;
using runjournal::journal::ByteSource;
using runjournal::journal::Record;
using runjournal::journal::RecordReader;

// The file's bytes, with one byte not yet as its writer stored it in the
// first `staleReads` reads that cover it.
class CopyDuringStore final : public ByteSource {
public:
    CopyDuringStore(const Bytes& bytes, std::size_t at, int staleReads)
        : m_Bytes(bytes), m_At(at), m_StaleReads(staleReads) {}
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t bytes) override {
        if (offset >= m_Bytes.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(bytes, m_Bytes.size() - offset);
        std::memcpy(into, m_Bytes.data() + offset, n);
        if (offset <= m_At && m_At < offset + n && m_StaleReads > 0) {
            --m_StaleReads;
            into[m_At - offset] ^= 0x5a; // not yet the value stored
        }
        return n;
    }
    std::uint64_t Size() override { return m_Bytes.size(); }

private:
    const Bytes& m_Bytes;
    std::size_t m_At;
    int m_StaleReads;
};

Bytes SmallJournal(const std::string& path) {
    const std::string root = "root", file = "model.dxf", piece = "front piece";
    {
        runjournal::journal::JournalWriter writer(path, "test");
        writer.SnapshotBegin();
        writer.SnapshotItem({-1, -1, L::ROOT, L::INFO, L::NONE, 0, 0, &root, {1000, -1}});
        writer.SnapshotEnd(-1);
        writer.ItemAdded(0, -1, L::FILE, L::INFO, L::NONE, file, {2000, 2000});
        writer.ItemAdded(1, 0, L::PIECE, L::INFO, L::NONE, piece, {3000, 3000});
        writer.StatusSet(1, L::WARNING);
        EXPECT_FALSE(writer.Error());
    }
    return ReadFile(path);
}

// Reads every record; the offsets of the records given.
std::vector<std::uint64_t> ReadAll(ByteSource& source, JournalLoadInfo& info) {
    const std::string path = "job.rjl"; // the reader keeps a reference to it
    RecordReader reader(source, path, info);
    std::vector<std::uint64_t> offsets;
    for (Record record; reader.Next(record);)
        offsets.push_back(record.offset);
    return offsets;
}

} // namespace

TEST(JournalLiveCopy, ARecordCopiedDuringItsStoreIsReadAgainAndDamageStaysDamage) {
    TempDir dir;
    const Bytes bytes = SmallJournal(dir.File("job.rjl"));
    JournalLoadInfo clean;
    runjournal::journal::MemorySource whole(bytes.data(), bytes.size());
    const std::vector<std::uint64_t> records = ReadAll(whole, clean);
    ASSERT_GE(records.size(), 3u);
    ASSERT_TRUE(clean.ended_cleanly);
    // The kind of a record in the middle, which its checksum covers: records
    // follow it.
    const std::size_t stale = static_cast<std::size_t>(records[records.size() / 2]) + 8;

    JournalLoadInfo once;
    CopyDuringStore copiedOnce(bytes, stale, 1);
    EXPECT_EQ(records, ReadAll(copiedOnce, once));
    EXPECT_TRUE(once.ended_cleanly);

    JournalLoadInfo always;
    CopyDuringStore damaged(bytes, stale, 1 << 30);
    try {
        ReadAll(damaged, always);
        FAIL() << "damage read as records";
    } catch (const JournalFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("checksum does not match"), std::string::npos)
            << e.what();
    }
}
