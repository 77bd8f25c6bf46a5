/*
 * Checks how identifiers are generated, written, parsed, ordered and streamed. Text is parsed in
 * three ways that report bad input differently: uuidFromString throws, while tryUuidFromString and
 * uuidFromScriptText give a result without a value. The script parser is also the stricter one
 * about which identifiers it takes. The tests share only the version 4 pattern and can run in any
 * order.
 */
#include "VorlixCommon/Framework/Uuid.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <map>
#include <regex>
#include <sstream>

namespace {

const std::regex kVersion4Text(
    "[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89aAbB][a-f0-9]{3}-[a-f0-9]{12}");

TEST(Uuid, RandomIdentifiersAreVersion4AndIndependent)
{
    const Uuid a = Uuid::generateRandom();
    const Uuid b = Uuid::generateRandom();
    EXPECT_NE(a, b);
    for (const Uuid& id : {a, b}) {
        EXPECT_TRUE(std::regex_match(id.toString(), kVersion4Text)) << id;
        // The version is the high half of byte 6. The variant is the top two bits of byte 8: the
        // digits 8, 9, a and b all start with binary 10, so the shift gives 2.
        EXPECT_EQ(id[6] >> 4, 4);
        EXPECT_EQ(id[8] >> 6, 2);
    }
}

TEST(Uuid, TextRoundTripKeepsByteOrderAndWritesLowerCase)
{
    // Bytes follow the text from left to right without swapping inside a group, so 0123ABCD gives
    // 0x01 in byte 0 and 0xCD in byte 3.
    const Uuid id = uuidFromString("0123ABCD-4567-89ab-CDEF-0011223344FF");
    EXPECT_EQ(id[0], 0x01);
    EXPECT_EQ(id[3], 0xCD);
    EXPECT_EQ(id[15], 0xFF);
    EXPECT_EQ(id.toString(), "0123abcd-4567-89ab-cdef-0011223344ff");
    EXPECT_EQ(uuidFromString(id.toString()), id);
    EXPECT_EQ(Uuid().toString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Uuid().isNil());
}

TEST(Uuid, MalformedTextRaisesBadCast)
{
    const char* cases[] = {
        "",
        "0123abcd4567-89ab-cdef-0011223344ff",    // missing dash
        "0123abcd-4567-89ab-cdef-0011223344f",     // too short
        "0123abcd-4567-89ab-cdef-0011223344ff0",   // trailing digit
        "0123abcd-4567-89ab-cdef-0011223344ff ",   // trailing space
        "0123abc-d4567-89ab-cdef-0011223344ff",    // dash misplaced
        "0123abcg-4567-89ab-cdef-0011223344ff",    // not a digit
    };
    for (const char* text : cases) {
        EXPECT_FALSE(tryUuidFromString(text).has_value()) << text;
        try {
            uuidFromString(text);
            // Reached only when the parser returned. The failure is recorded without leaving the
            // loop, so the remaining texts are still tried.
            ADD_FAILURE() << "no exception for '" << text << "'";
        } catch (const std::bad_cast& error) {
            EXPECT_STREQ(error.what(), "bad cast");
        }
    }
}

TEST(Uuid, OrderIsByteWiseUnsigned)
{
    // The map iterates in key order, so the values put in as 3, 1, 2 must come out as 1, 2, 3.
    // Compared as signed bytes, 0xff would be -1 and come first.
    std::map<Uuid, int> ordered;
    ordered[uuidFromString("ff000000-0000-0000-0000-000000000000")] = 3;
    ordered[uuidFromString("00000000-0000-0000-0000-000000000001")] = 1;
    ordered[uuidFromString("7f000000-0000-0000-0000-000000000000")] = 2;
    int expected = 1;
    for (const auto& [id, value] : ordered) EXPECT_EQ(value, expected++);
}

TEST(Uuid, StreamWidthPadsOnTheLeftUnlessLeftAdjusted)
{
    const Uuid id;
    std::ostringstream right;
    right << std::setw(38) << std::setfill('*') << id;
    EXPECT_EQ(right.str(), "**" + id.toString());
    std::ostringstream left;
    // The text has 36 characters, so a width of 37 adds one star. The bar after it shows that the
    // width was used up by the identifier.
    left << std::left << std::setw(37) << std::setfill('*') << id << '|';
    EXPECT_EQ(left.str(), id.toString() + "*|");
}

TEST(Uuid, ScriptTextAcceptsNilEmptyAndLowerCaseVersion4Only)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"0123abcd-4567-4abc-8def-0011223344ff", true},
        {"0123abcd-4567-4abc-Bdef-0011223344ff", true},
        {"0123ABCD-4567-4abc-8def-0011223344ff", false},  // upper-case digits
        {"0123abcd-4567-1abc-8def-0011223344ff", false},  // not version 4
        {"0123abcd-4567-4abc-cdef-0011223344ff", false},  // wrong variant
        {"not an id", false},
    };
    for (const Case& c : cases) {
        const auto result = uuidFromScriptText(c.text);
        EXPECT_EQ(result.has_value(), c.accepted) << c.text;
    }
    // Empty text is a valid nil identifier here, though tryUuidFromString refuses it.
    EXPECT_TRUE(uuidFromScriptText("")->isNil());
}

}  // namespace
