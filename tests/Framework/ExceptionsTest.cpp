/*
 * Checks that making an exception logs exactly one error line carrying the class's own name. A
 * RecordingConsole is alive before each throw and captures that line, which is then compared with
 * the expected text. DatabaseException is tested apart because its log text and its what() differ.
 */
#include <gtest/gtest.h>

#include <functional>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "support/TestSupport.h"

namespace {
using testsupport::RecordingConsole;

struct ThrowCase {
    std::function<void()> raise;
    std::string line;
};
}  // namespace

TEST(Exceptions, EveryClassLogsItsOwnNameOnceWhenMade)
{
    const std::vector<ThrowCase> cases = {
        {[] { throw VorlixException("m"); }, "EXCEPTION: VorlixException thrown 'm'"},
        {[] { throw ConnectionLostException("m"); }, "EXCEPTION: ConnectionLostException thrown 'm'"},
        {[] { throw ConnectionTimeoutException("m"); }, "EXCEPTION: ConnectionTimeoutException thrown 'm'"},
        {[] { throw InvalidChecksumException("m"); }, "EXCEPTION: InvalidChecksumException thrown 'm'"},
        {[] { throw VersionMismatchException("m"); }, "EXCEPTION: VersionMismatchException thrown 'm'"},
        {[] { throw ModDeveloperFlagMismatch("m"); }, "EXCEPTION: ModDeveloperFlagMismatch thrown 'm'"},
        {[] { throw UpgradeFailedException("m"); }, "EXCEPTION: UpgradeFailedException thrown 'm'"},
        {[] { throw OpenSaveFailedException("m"); }, "EXCEPTION: OpenSaveFailedException thrown 'm'"},
        {[] { throw MissingUuidException("m"); }, "EXCEPTION: MissingUuidException thrown 'm'"},
        {[] { throw BadUuidException("m"); }, "EXCEPTION: BadUuidException thrown 'm'"},
        {[] { throw InvalidShapeException("Shape ID: 7"); }, "EXCEPTION: InvalidShapeException thrown 'Shape ID: 7'"},
    };
    for (const ThrowCase& c : cases) {
        // A new console for each case keeps the count of one free of lines from earlier cases.
        RecordingConsole console;
        try {
            c.raise();
            // FAIL returns from the whole test, so later cases do not run after it.
            FAIL() << "nothing thrown";
        } catch (const VorlixException&) {
            // Arriving here also proves that the class derives from VorlixException. Catching by
            // reference makes no second exception object that could log again.
            ASSERT_EQ(console.lines().size(), 1u) << c.line;
            EXPECT_EQ(console.lines()[0].text, c.line);
            EXPECT_EQ(console.lines()[0].colour, LogColour::Error);
            EXPECT_TRUE(console.lines()[0].flags & LogFlag::Error);
        }
    }
}

TEST(Exceptions, DatabaseExceptionLogsItsCodesButReportsItsMessage)
{
    RecordingConsole console;
    try {
        // The codes 5 and 261 make up the logged text, while the message is seen through what()
        // and is absent from the log line.
        throw DatabaseException("database is locked", 5, 261);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "database is locked");
    }
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].text, "EXCEPTION: DatabaseException thrown 'Error code: 5. Extended: 261'");
}
