// The built-in character description: the exact compact text of both kinds, which peers compare
// and store byte for byte.
#include <json/json.h>

#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"

namespace {

// One row of the suite: the flag handed to the builder and the whole text it must give back.
struct KindCase {
    bool female;
    const char* text;
};

class DefaultCharacterText : public ::testing::TestWithParam<KindCase> {};

TEST_P(DefaultCharacterText, MatchesByteForByte)
{
    EXPECT_EQ(defaultCharacterCustomizationJson(GetParam().female), GetParam().text);
}

TEST_P(DefaultCharacterText, ParsesWithVersionOneAndTheFeaturesInOrder)
{
    Json::Value root;
    std::string errors;
    // Stops the test on a parse failure, since the checks below would only read an empty root.
    ASSERT_TRUE(parseJsonText(defaultCharacterCustomizationJson(GetParam().female), root, errors)) << errors;
    EXPECT_TRUE(root["version"].isInt());
    EXPECT_EQ(root["version"].asInt(), 1);
    const Json::Value& features = root["character"]["features"];
    EXPECT_EQ(features.getMemberNames(),
              (std::vector<std::string>{"chest", "feet", "hair", "hands", "head", "legs"}));
    // The reader sorts members, so the written order is read off the text.
    const std::string text = defaultCharacterCustomizationJson(GetParam().female);
    // The quotes are part of the search, so "hair" finds the member name and not the inside of
    // char_male_hair01. A missing name gives npos, the largest position, and so fails once it
    // stands on the left of a comparison.
    const char* const order[] = {"\"version\"", "\"character\"", "\"features\"", "\"chest\"", "\"feet\"",
                                 "\"hair\"",    "\"hands\"",     "\"head\"",     "\"legs\""};
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(text.find(order[i - 1]), text.find(order[i])) << order[i];
    // The last name member must directly follow the brace that closes features: in }},"name" the
    // match starts at the second brace, and 2 more characters reach the opening quote.
    EXPECT_EQ(text.rfind("\"name\""), text.find("},\"name\"") + 2);
    const std::string kind = GetParam().female ? "char_female" : "char_male";
    EXPECT_EQ(root["character"]["name"].asString(), kind);
    // For the male kind and chest this builds char_male_chest01.
    for (const std::string& part : features.getMemberNames())
        EXPECT_EQ(features[part]["name"].asString(), kind + "_" + part + "01");
    // The text is compact: no blank and no line break anywhere.
    EXPECT_EQ(defaultCharacterCustomizationJson(GetParam().female).find_first_of(" \n\r\t"), std::string::npos);
}

// Adjacent literals join into one text without separators, so a change to the built-in description
// must be made here for both kinds. The lambda names the cases Male and Female in the test output.
INSTANTIATE_TEST_SUITE_P(
    BothKinds, DefaultCharacterText,
    ::testing::Values(
        KindCase{false, "{\"version\":1,\"character\":{\"features\":{\"chest\":{\"name\":\"char_male_chest01\"},"
                        "\"feet\":{\"name\":\"char_male_feet01\"},\"hair\":{\"name\":\"char_male_hair01\"},"
                        "\"hands\":{\"name\":\"char_male_hands01\"},\"head\":{\"name\":\"char_male_head01\"},"
                        "\"legs\":{\"name\":\"char_male_legs01\"}},\"name\":\"char_male\"}}"},
        KindCase{true, "{\"version\":1,\"character\":{\"features\":{\"chest\":{\"name\":\"char_female_chest01\"},"
                       "\"feet\":{\"name\":\"char_female_feet01\"},\"hair\":{\"name\":\"char_female_hair01\"},"
                       "\"hands\":{\"name\":\"char_female_hands01\"},\"head\":{\"name\":\"char_female_head01\"},"
                       "\"legs\":{\"name\":\"char_female_legs01\"}},\"name\":\"char_female\"}}"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.female ? "Female" : "Male"; });

TEST(DefaultCharacterKinds, TheKindsDifferOnlyInTheKindWord)
{
    std::string female = defaultCharacterCustomizationJson(true);
    // Turns char_female_chest01 into char_male_chest01 and so on. The search resumes at the
    // replaced spot, where "male" cannot match "female" again, so the loop ends. Going from female
    // to male is the simple direction, because "male" is also found inside "female".
    for (std::size_t at = female.find("female"); at != std::string::npos; at = female.find("female", at))
        female.replace(at, 6, "male");
    EXPECT_EQ(female, defaultCharacterCustomizationJson(false));
    // The default without a chosen kind is the male text.
    EXPECT_EQ(CharacterCustomization::defaultText(), defaultCharacterCustomizationJson(false));
}

}  // namespace
