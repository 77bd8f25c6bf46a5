/*
 * Formats version and date texts for the menus and checks save names.
 */
#include "game/Menu/MenuText.h"

#include <cstdio>

namespace {
constexpr const char* kVersion = "0.3.1";
constexpr int kBuildNumber = 397;
}  // namespace

std::wstring getBuildNumberText()
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%d", kBuildNumber);
    return buffer;
}

std::string menuVersionText() { return std::string(kVersion) + " Build " + std::to_string(kBuildNumber); }

std::string dottedVersionText() { return std::string(kVersion) + "." + std::to_string(kBuildNumber); }

bool isValidWindowsName(const std::string& name)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    // Read as unsigned, so bytes of 128 and above, as in UTF-8 names, are not taken for negative
    // control codes.
    for (unsigned char c : name) {
        if (c < 32) return false;
        switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|':
            return false;
        default:
            break;
        }
    }
    return name.back() != '.' || name == "." || name == "..";
}

// The fields are printed as they stand, so values straight from std::localtime first need 1 added
// to the month and 1900 to the year. Hour 9, minute 5, day 7, month 3, year 2024 gives "09:05
// 07/03 2024".
std::string saveDateText(const std::tm& localTime)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%02d:%02d %02d/%02d %d", localTime.tm_hour, localTime.tm_min, localTime.tm_mday,
                  localTime.tm_mon, localTime.tm_year);
    return text;
}
