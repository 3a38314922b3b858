// Record lengths are 32 bits: a record whose kind and payload would not fit
// (a description of 4 GiB or more) gets the long frame, whose length is 64
// bits. The writer's threshold is a seam, lowered here to reach the long
// frame with short texts; the reader takes the long frame at any length.
#include "JournalBytes.h"
#include "JournalCheck.h"
#include "TempDir.h"
#include "journal/detail/JournalWriter.h"

#include <gtest/gtest.h>

namespace {

using L = LogItem;

} // namespace

TEST(JournalLongRecord, ARecordTooLongForItsLengthGetsTheLongFrame) {
    TempDir dir;
    const std::string path = dir.File("long.rjl");
    const std::string root = "root", longText(300, 'x'), shortText = "short";
    {
        runjournal::journal::JournalWriter writer(path, "test", 200);
        writer.SnapshotBegin();
        writer.SnapshotItem({-1, -1, L::ROOT, L::INFO, L::NONE, 0, 0, &root, {1000, -1}});
        writer.SnapshotEnd(-1);
        writer.ItemAdded(0, -1, L::FILE, L::INFO, L::NONE, longText, {2000, 2000});
        writer.ItemAdded(1, 0, L::MESSAGE, L::FATAL, L::NONE, shortText, {3000, 3000});
        writer.DescrSet(1, longText + shortText);
        writer.StatusSet(0, L::WARNING);
        ASSERT_FALSE(writer.Error());
    }
    const Bytes bytes = ReadFile(path);
    std::size_t longFrames = 0;
    for (std::size_t at = 64; at + 8 <= bytes.size();) {
        const bool isLong = UAt(bytes, at + 4, 4) == 0xffffffffu;
        const std::uint64_t length = isLong ? UAt(bytes, at + 8, 8) : UAt(bytes, at + 4, 4);
        longFrames += isLong;
        at = (at + (isLong ? 16 : 8) + length + 3) / 4 * 4;
    }
    EXPECT_EQ(2u, longFrames); // the long addition and the long description
    JournalLoadInfo info;
    RunJournal loaded = RunJournal::LoadJournal(path, &info);
    EXPECT_TRUE(info.ended_cleanly);
    ASSERT_EQ(2, loaded.GetItemCount());
    EXPECT_EQ(longText, loaded.GetItem(0).GetDescr());
    EXPECT_EQ(L::WARNING, loaded.GetItem(0).GetStatus());
    EXPECT_EQ(longText + shortText, loaded.GetItem(1).GetDescr());
    EXPECT_EQ(longText, loaded.GetItem(1).GetParentItem()->GetDescr());
}
