// Two writers on one database file, as two processes and as two objects of one process: each takes the
// lock, reads again what the other changed, then writes, so the file ends up holding every row of both,
// in key order, with its chains intact.

#include "NqError.h"
#include "TableTestFiles.h"
#include "TestDatabase.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TNqFieldBuffers ChipFields(std::int32_t id, const std::string& name) {
    return {{true, IntegerSlot(ftInteger, id)}, {true, StringSlot(name, 32)}, {true, TBytes{1, 2, 3}}};
}

// A new file with the chip table, closed again.
std::string MakeChipFile(const TTempFolder& folder) {
    const std::string path = folder.File("chips.dat");
    TNqDBWriter::CreateDatabaseFile(path, {});
    TNqDBFileIO file;
    file.OpenFile(path, mtDisk);
    TNqDBWriter::AddTable(file, ChipTableDefinition());
    return path;
}

// One writer: its own open of the file and its own table object.
struct TWriter {
    TNqDBFileIO File;
    TNqTableIO Table{File, "ChipList"};
    explicit TWriter(const std::string& path) {
        File.OpenFile(path, mtDisk);
        Table.OpenTable();
    }
};

// Reads the file afresh and checks that it holds exactly the IDs expected, every index in key order.
void ExpectWholeTable(const std::string& path, const std::set<std::int32_t>& expected) {
    TWriter reader(path);
    TNqTableIO& table = reader.Table;
    std::vector<std::int32_t> byId;
    for (const TRowEntry& row : table.RowList(1))
        byId.push_back(static_cast<std::int32_t>(
            SlotInteger(table.FieldDefs()[0], table.ReadRecord(row).Buffer.data())));
    EXPECT_EQ(table.RowList(0).size(), expected.size());
    EXPECT_EQ(byId, std::vector<std::int32_t>(expected.begin(), expected.end()));
    std::vector<std::string> byName;
    for (const TRowEntry& row : table.RowList(2))
        byName.push_back(FieldText(table, row, 1));
    EXPECT_EQ(byName.size(), expected.size());
    EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end()));
}

std::string NameOf(std::int32_t id) {
    // Fixed width, so the names sort like the IDs would, but from the other end.
    const std::string digits = std::to_string(100000 - id);
    return "chip" + std::string(6 - digits.size(), '0') + digits;
}

TEST(ConcurrentWriters, TwoProcessesAppendingRowByRowKeepEveryRow) {
    TTempFolder folder;
    const std::string path = MakeChipFile(folder);
    constexpr int kRows = 1500; // crosses the 1024-record block boundary while the other one writes
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                // Both load the empty table before either writes: each one's lists go stale at once.
                TWriter writer(path);
                writer.File.SetLockSettings(100000, 1);
                char c = 'r';
                if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
                    ::_exit(3);
                for (int i = 0; i < kRows; ++i) {
                    const std::int32_t id = child * kRows + i + 1;
                    writer.Table.AppendRecord(ChipFields(id, NameOf(id)));
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", child, e.what());
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    char readyBytes[2];
    ASSERT_EQ(::read(ready[0], readyBytes, 1), 1);
    ASSERT_EQ(::read(ready[0], readyBytes + 1, 1), 1);
    ASSERT_EQ(::write(go[1], "xx", 2), 2);
    for (pid_t pid : children) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);

    std::set<std::int32_t> all;
    for (int id = 1; id <= 2 * kRows; ++id)
        all.insert(id);
    ExpectWholeTable(path, all);
}

TEST(ConcurrentWriters, TwoObjectsOfOneProcessTakeTurnsAndSeeEachOthersRows) {
    TTempFolder folder;
    const std::string path = MakeChipFile(folder);
    TWriter first(path), second(path);

    // The lock keeps the second object out while the first holds it, like another process.
    second.File.SetLockSettings(2, 1);
    first.File.AcquireLock();
    EXPECT_THROW(second.File.AcquireLock(), ENqDBError);
    first.File.ReleaseLock();
    EXPECT_NO_THROW(second.File.AcquireLock());
    second.File.ReleaseLock();

    // Alternating appends: each one builds on the rows the other just wrote.
    std::set<std::int32_t> ids;
    for (std::int32_t id = 1; id <= 1100; ++id) {
        TWriter& writer = id % 2 == 0 ? first : second;
        writer.Table.AppendRecord(ChipFields(id, NameOf(id)));
        ids.insert(id);
    }
    // A key the other object wrote is known to be taken.
    EXPECT_THROW(first.Table.AppendRecord(ChipFields(1099, "again")), ENqDBError);
    EXPECT_EQ(first.Table.RowList(0).size(), 1100u);

    // A change through the second object of a row the first wrote, a delete through the first, then
    // the second asks to delete that row from its older lists: it learns that the row is gone.
    second.Table.ModifyRecord(ChipFields(2, "aaa first now"), 1);
    first.Table.DeleteRecord(0); // ID 1
    ids.erase(1);
    try {
        second.Table.DeleteRecord(0);
        ADD_FAILURE() << "a row deleted by the other object was deleted again";
    } catch (const ENqDBError& e) {
        EXPECT_STREQ(e.what(), "Table 'ChipList': record 0 was deleted by another writer");
    }
    second.Table.AppendRecord(ChipFields(5000, NameOf(5000)));
    ids.insert(5000);
    EXPECT_EQ(second.Table.RowList(0).size(), ids.size());
    ExpectWholeTable(path, ids);

    TWriter reader(path);
    EXPECT_EQ(FieldText(reader.Table, reader.Table.RowList(2).front(), 1), "aaa first now");
}

TEST(ConcurrentWriters, ClosingAnotherOpenOfTheFileKeepsTheLock) {
    TTempFolder folder;
    const std::string path = MakeChipFile(folder);
    TNqDBFileIO holder;
    holder.OpenFile(path, mtDisk);
    holder.AcquireLock();
    {
        TNqDBFileIO other;
        other.OpenFile(path, mtDisk);
        other.CloseFile();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        TNqDBFileIO file;
        file.OpenFile(path, mtDisk);
        file.SetLockSettings(1, 1);
        try {
            file.AcquireLock();
        } catch (const ENqDBError&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the lock";
    holder.ReleaseLock();
}

} // namespace
