// What databases and tables hold of their session, by name, when the session is renamed or freed: the
// session's databases and their tables are closed with it, the held session is never used again, and
// using them fails with a clear error until a session of that name exists again.

#include "ErrorMessage.h"
#include "NqDatabase.h"
#include "NqError.h"
#include "NqSession.h"
#include "NqTable.h"
#include "TableTestFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SessionLifetime : public ::testing::Test {
protected:
    void SetUp() override {
        FPath = FFolder.File("DataBase.Dat");
        MakeChipFile(FPath);
    }

    // A table of the session "Lab" over the chip file, reading the larger chips.
    void PrepareTable(TNqTable& table) {
        table.SetSessionName("Lab");
        table.SetDatabaseName(FPath);
        table.SetTableName("ChipList");
        table.SetFilter("Size > 1000000");
        table.SetFiltered(true);
    }

    TTempFolder FFolder;
    std::string FPath;
};

TEST_F(SessionLifetime, DatabaseOutlivingItsSessionConnectsOnlyWhenTheNameExistsAgain) {
    auto session = std::make_unique<TNqSession>("Lab");
    TNqDatabase database(session.get());
    database.SetDatabaseName(FPath);
    database.Open();
    session.reset();
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(database.SessionName(), "Lab");
    // Setters that consult the session must not reach the freed one.
    database.SetDatabaseName(FPath + ".renamed");
    database.SetDatabaseName(FPath);
    EXPECT_EQ(MessageOf([&] { database.Open(); }), "Invalid session name Lab");

    TNqSession again("Lab");
    database.Open();
    EXPECT_TRUE(database.Connected());
    ASSERT_EQ(again.Databases().size(), 1u);
    EXPECT_EQ(again.Databases()[0], &database);
}

TEST_F(SessionLifetime, TableOfAFreedSessionIsClosedAndFailsToReopenUntilTheNameExistsAgain) {
    for (const bool openWhenFreed : {true, false}) {
        SCOPED_TRACE(openWhenFreed ? "open when the session is freed" : "closed before");
        auto session = std::make_unique<TNqSession>("Lab");
        TNqTable table;
        PrepareTable(table);
        table.SetPassword("secret");
        table.Open();
        EXPECT_EQ(table.RecordCount(), 3);
        if (!openWhenFreed)
            table.Close();
        session.reset(); // frees the temporary database the table used
        EXPECT_FALSE(table.Active());
        EXPECT_EQ(table.AttachedDatabase(), nullptr);
        EXPECT_EQ(MessageOf([&] { table.SetPassword("secret"); }), "Invalid session name Lab");
        EXPECT_EQ(MessageOf([&] { table.Open(); }), "Invalid session name Lab");

        TNqSession again("Lab");
        table.SetPassword("secret");
        table.Open();
        EXPECT_EQ(table.RecordCount(), 3);
        EXPECT_EQ(again.Databases().size(), 1u);
        table.Close();
    }
}

TEST_F(SessionLifetime, RenamedSessionTakesItsDatabasesAlongAndIsFoundOnlyByItsNewName) {
    TNqSession session("Lab");
    TNqDatabase database(&session);
    database.SetDatabaseName(FPath);
    database.SetPassword("secret");
    session.SetSessionName("Bench");
    EXPECT_EQ(database.SessionName(), "Bench");

    TNqTable table;
    PrepareTable(table);
    EXPECT_EQ(MessageOf([&] { table.Open(); }), "Invalid session name Lab");
    table.SetSessionName("Bench");
    table.SetPassword("secret");
    table.Open();
    EXPECT_EQ(table.AttachedDatabase(), &database);
    EXPECT_EQ(table.RecordCount(), 3);
}

} // namespace
