/*
 * Checks that the build text is the build number in decimal.
 */
#include "VorlixCommon/Framework/Version.h"

#include <gtest/gtest.h>
#include <string>

TEST(Version, BuildTextMatchesBuildNumber)
{
    EXPECT_EQ(std::to_string(g_buildNumber), vorlixBuildText());
}
