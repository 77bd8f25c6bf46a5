#include "game/Menu/OptionRows.h"

#include "game/Settings/GameSettings.h"

void OptionRow::refresh(const GameSettings& settings)
{
    float stored = 0.0f;
    if (kind == 1) {
        if (!settings.getFloat(key, stored)) return;
    } else {
        std::int32_t value = 0;
        if (!settings.getInt(key, value)) return;
        stored = static_cast<float>(value);
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i].value == stored) index = static_cast<std::int32_t>(i);
}

void OptionRow::step(bool increase, GameSettings& settings)
{
    if (increase && index < static_cast<std::int32_t>(values.size()) - 1) ++index;
    if (!increase && index > 0) --index;
    const float value = values[static_cast<std::size_t>(index)].value;
    if (kind == 1)
        settings.setFloat(key, value);
    else
        settings.setInt(key, static_cast<std::int32_t>(value));
    settings.setChanged(true);
}

std::map<std::string, OptionRow> graphicsOptionRows()
{
    const std::vector<OptionValue> offToHigh{
        {"MENU_OPTION_OFF", 0}, {"MENU_OPTION_LOW", 1}, {"MENU_OPTION_MEDIUM", 2}, {"MENU_OPTION_HIGH", 3}};
    const std::vector<OptionValue> onOff{{"MENU_OPTION_OFF", 0}, {"MENU_OPTION_ON", 1}};
    const std::vector<OptionRow> rows{
        {"ShadowResolution", "MENU_OPTIONS_GRAPHICS_SHADOW_RESOLUTION", 0, offToHigh},
        {"ShadowQuality", "MENU_OPTIONS_GRAPHICS_SHADOW_QUALITY", 0,
         {{"MENU_OPTION_LOW", 1}, {"MENU_OPTION_MEDIUM", 2}, {"MENU_OPTION_HIGH", 3}}},
        {"SSAO", "MENU_OPTIONS_GRAPHICS_SSAO", 0, offToHigh},
        {"FXAA", "MENU_OPTIONS_GRAPHICS_FXAA", 0, onOff},
        {"DOF", "MENU_OPTIONS_GRAPHICS_DOF", 0, onOff},
        {"Bloom", "MENU_OPTIONS_GRAPHICS_BLOOM", 0, onOff},
        {"Godrays", "MENU_OPTIONS_GRAPHICS_GODRAYS", 0, onOff},
        {"Foliage", "MENU_OPTIONS_GRAPHICS_FOLIAGE", 0,
         {{"MENU_OPTION_OFF", 0}, {"MENU_OPTION_LOW", 1}, {"MENU_OPTION_MEDIUM", 2}, {"MENU_OPTION_HIGH", 3},
          {"MENU_OPTION_VERY_HIGH", 4}}},
        {"Particles", "MENU_OPTIONS_GRAPHICS_PARTICLES", 0, onOff},
        {"DynamicLights", "MENU_OPTIONS_GRAPHICS_DYNAMIC_LIGHTS", 0, onOff},
        {"TextureQuality", "MENU_OPTIONS_GRAPHICS_TEXTURE_QUALITY", 0,
         {{"MENU_OPTION_LOW", 0}, {"MENU_OPTION_MEDIUM", 1}, {"MENU_OPTION_HIGH", 2}}},
        {"CameraShake", "MENU_OPTIONS_GRAPHICS_CAMERA_SHAKE", 0, onOff},
    };
    std::map<std::string, OptionRow> filed;
    for (std::size_t i = 0; i < rows.size(); ++i) filed["ITEM_" + std::to_string(i)] = rows[i];
    return filed;
}
