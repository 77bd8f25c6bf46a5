/*
 * Returns the build number as text, a literal separate from g_buildNumber, so both must change
 * together.
 */
#include "VorlixCommon/Framework/Version.h"

const char* vorlixBuildText()
{
    return "397";
}
