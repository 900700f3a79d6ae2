#include "LibraryFixture.h"

#include "librarian/LoggingObject.h"
#include "librarian/exception.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

using namespace librarian;

TEST(LoggingObjectTest, OneLineObjectDeliversOneRecordWithPrefixAndLevel)
{
    libtest::LogCapture capture;
    const LoggingObject database(capture.callback(), "database.");
    {
        database.log<LoggingObject::Critical>() << "Error in "
                                                << "StatementSqlite::initialize (" << 21 << ")";
        database.log<LoggingObject::Debug>("extra");
        LoggingObject::debughelper<LoggingObject::Warning> line(database, "x");
        line << "part one, ";
        line << "part two";
        EXPECT_EQ(capture.records().size(), 2u); // the third is delivered when it goes
    }
    const std::vector<libtest::LogRecord> records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].level, LoggingObject::Critical);
    EXPECT_EQ(records[0].prefix, "database.");
    EXPECT_EQ(records[0].message, "Error in StatementSqlite::initialize (21)");
    EXPECT_EQ(records[1].prefix, "database.extra");
    EXPECT_EQ(records[1].message, "");
    EXPECT_EQ(records[2].level, LoggingObject::Warning);
    EXPECT_EQ(records[2].prefix, "database.x");
    EXPECT_EQ(records[2].message, "part one, part two");
}

TEST(LoggingObjectTest, ObjectWithoutCallbackDropsItsRecords)
{
    qbtest::LogCapture qtLog;
    const LoggingObject silent(LoggingObject::LogCallback(), "vfs.file");
    silent.log<LoggingObject::Fatal>() << "dropped";
    silent.log<LoggingObject::Warning>("x") << "dropped too";
    EXPECT_FALSE(silent.logCallback());
    // Nothing reaches Qt's log in its place.
    EXPECT_TRUE(qtLog.messages().empty());
}

TEST(LoggingObjectTest, ExceptionCarriesCodeAndMessage)
{
    const struct
    {
        int code;
        const char* text;
    } cases[] = {{115, "List path is invalid"},
                 {3, "Failed to prepare sqlite statement"},
                 {0, "Commit failed, changes have been rolled back"}};
    for (const auto& c : cases) {
        try {
            throw librarian::exception(c.code, c.text);
        } catch (const std::exception& caught) {
            const auto* library = dynamic_cast<const librarian::exception*>(&caught);
            ASSERT_NE(library, nullptr);
            EXPECT_EQ(library->code, c.code);
            EXPECT_STREQ(caught.what(), c.text);
        }
    }
}
