#pragma once
// Texts and checks the menu screens share: the program's version, save names, save dates.
#include <ctime>
#include <string>

// The build number alone ("397").
std::wstring getBuildNumberText();
// "0.3.1 Build 397", as the main menu shows it after its caption.
std::string menuVersionText();
// "0.3.1.397", the dotted form start-up, scripts and the server report.
std::string dottedVersionText();

// A name that can be a file name on every system the game's saves travel to: not empty; no blank
// first or last; no control character and none of < > : " / \ |; no final period unless the
// whole name is "." or "..".
bool isValidWindowsName(const std::string& name);

// "hh:mm dd/mm yyyy" of a broken-down local time whose month is 1-12 and year the full year.
std::string saveDateText(const std::tm& localTime);
