#pragma once
// The texts of the help window's eight boxes, written with the hypertext tags.
#include <vector>

namespace tilebuilder {

struct HelpText {
    const char* widget;
    const char* text;
};

const std::vector<HelpText>& tileEditorHelpTexts();

}  // namespace tilebuilder
