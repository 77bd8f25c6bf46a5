#pragma once
// Member keys under which a block mod's part definition declares its interactable, in the order
// they are tried. Three kinds have two spellings that differ only in case; both are keys.
#include <string>
#include <vector>

extern const std::vector<std::string> interactableKindNames;
