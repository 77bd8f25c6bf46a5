#pragma once
// The option pages' rows: one integer or float setting stepped through a fixed list of values,
// shown by the language tags of the values.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GameSettings;

struct OptionValue {
    // A language tag without its "#{" "}".
    std::string tag;
    float value = 0.0f;
};

struct OptionRow {
    std::string key;
    std::string label;
    // 0 an integer setting, 1 a float setting.
    std::int32_t kind = 0;
    std::vector<OptionValue> values;
    std::int32_t index = 0;

    // The index of the stored value (the last equal one); a missing key or a value that is none
    // of the row's keeps the index as it is.
    void refresh(const GameSettings& settings);
    // One step up or down, never past either end; the shown value is written (marking the
    // settings changed) whether or not the index moved.
    void step(bool increase, GameSettings& settings);
    const std::string& shownTag() const { return values[static_cast<std::size_t>(index)].tag; }
};

// The graphics page's twelve rows under their item names "ITEM_0" to "ITEM_11".
std::map<std::string, OptionRow> graphicsOptionRows();
