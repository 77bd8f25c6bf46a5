/*
 * Gives the build text as a literal that callers must not free.
 */
#include "VorlixCommon/Core/Version.h"

const char* vorlixBuildText()
{
    return "397";
}
