#include "VorlixCommon/Resources/FontResourceGenerator.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <json/json.h>
#include <tinyxml2.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/TagTable.h"
#include "VorlixCommon/Framework/TextConversion.h"

namespace fs = std::filesystem;

namespace {

const char* attributeOf(const tinyxml2::XMLElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? value : "";
}

void addCodeUnits(const std::u16string& text, std::set<std::uint16_t>& codes)
{
    for (char16_t unit : text)
        if (unit != u'\n') codes.insert(static_cast<std::uint16_t>(unit));
}

// Every "#{name}" of the caption gives name; a tag left open runs to the end of the caption.
void appendTags(const std::string& caption, std::vector<std::string>& texts)
{
    std::size_t pos = caption.find("#{");
    while (pos != std::string::npos) {
        const std::size_t start = pos + 2;
        const std::size_t end = caption.find('}', start);
        texts.push_back(caption.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        pos = caption.find("#{", end + 1);
    }
}

void collectWidgets(const tinyxml2::XMLElement* widget, FontResourceGenerator::FontTexts& texts)
{
    for (; widget != nullptr; widget = widget->NextSiblingElement("Widget")) {
        const std::string type = attributeOf(widget, "type");
        if (type == "TextBox" || type == "EditBox" || type == "Button") {
            std::string font;
            std::string caption;
            for (const tinyxml2::XMLElement* property = widget->FirstChildElement("Property"); property != nullptr;
                 property = property->NextSiblingElement("Property")) {
                const std::string key = attributeOf(property, "key");
                if (key == "FontName") font = attributeOf(property, "value");
                else if (key == "Caption") caption = attributeOf(property, "value");
            }
            if (!font.empty()) {
                std::vector<std::string>& list = texts[font];
                if (caption.find("#{") != std::string::npos) appendTags(caption, list);
                else list.push_back(caption);
            }
        }
        collectWidgets(widget->FirstChildElement("Widget"), texts);
    }
}

bool loadXml(tinyxml2::XMLDocument& document, const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), &std::fclose);
    return file && document.LoadFile(file.get()) == tinyxml2::XML_SUCCESS;
}

// One "Code" per run of consecutive units, ascending.
void appendCodes(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& resource, const std::set<std::uint16_t>& codes)
{
    tinyxml2::XMLElement* element = document.NewElement("Codes");
    auto addRun = [&](std::uint32_t first, std::uint32_t last) {
        tinyxml2::XMLElement* code = document.NewElement("Code");
        code->SetAttribute("range", (std::to_string(first) + " " + std::to_string(last)).c_str());
        element->InsertEndChild(code);
    };
    auto unit = codes.begin();
    std::uint32_t first = *unit;
    std::uint32_t last = first;
    for (++unit; unit != codes.end(); ++unit) {
        if (*unit == last + 1) {
            last = *unit;
            continue;
        }
        addRun(first, last);
        first = last = *unit;
    }
    addRun(first, last);
    resource.InsertEndChild(element);
}

}  // namespace

namespace LoadingScreenTexts {

Json::Value load(const std::string& path)
{
    // readTextFile drops a leading byte-order mark.
    const std::string text = readTextFile(path);
    Json::Value value;
    Json::Reader reader;
    if (text.empty() || !reader.parse(text, value, true)) return Json::Value();
    return value;
}

void collectCodes(const Json::Value& value, FontResourceGenerator::CodeSets& codes)
{
    if (!value.isObject()) return;
    const Json::Value& list = value["LoadingTexts"];
    if (!list.isArray()) return;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        if (!entry.isObject() || !entry["text"].isString()) continue;
        addCodeUnits(narrowToWide(entry["text"].asString()), codes["LoadingScreenText"]);
    }
}

}  // namespace LoadingScreenTexts

FontResourceGenerator::FontResourceGenerator(DirectoryManager* directories, std::string fontCacheFolder)
    : m_directories(directories), m_fontCacheFolder(std::move(fontCacheFolder))
{
    collectLayoutFiles(expand("$GAME_DATA/Gui"));
    for (const std::string& path : m_layoutFiles) readLayout(path);
    readManualFontData(expand("$GAME_DATA/Gui/Fonts/ManualFontDataInput.xml"));
}

std::string FontResourceGenerator::expand(const std::string& path) const
{
    DirectoryManager* directories = m_directories != nullptr ? m_directories : g_vorlixDirectoryManager;
    return directories != nullptr ? directories->expandPath(path) : path;
}

void FontResourceGenerator::collectLayoutFiles(const std::string& folder)
{
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        entries.push_back(*it);
    // Sorted, so that the texts come out the same on every file system.
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        std::error_code statusError;
        if (entry.is_directory(statusError)) collectLayoutFiles(entry.path().generic_string());
        else if (entry.path().extension() == ".layout") m_layoutFiles.push_back(entry.path().generic_string());
    }
}

void FontResourceGenerator::readLayout(const std::string& path)
{
    tinyxml2::XMLDocument document;
    if (!loadXml(document, path)) return;
    const tinyxml2::XMLElement* root = document.FirstChildElement("MyGUI");
    if (root == nullptr) return;
    collectWidgets(root->FirstChildElement("Widget"), m_fontTexts);
}

void FontResourceGenerator::readManualFontData(const std::string& path)
{
    tinyxml2::XMLDocument document;
    if (!loadXml(document, path)) return;
    for (const tinyxml2::XMLElement* font = document.FirstChildElement("Font"); font != nullptr;
         font = font->NextSiblingElement("Font")) {
        const std::string name = attributeOf(font, "name");
        for (const tinyxml2::XMLElement* data = font->FirstChildElement("Data"); data != nullptr;
             data = data->NextSiblingElement("Data")) {
            const std::string value = attributeOf(data, "value");
            if (std::string(attributeOf(data, "type")) == "Override") {
                if (value == "Allow all") m_fontTexts[name].clear();
            } else {
                m_fontTexts[name].push_back(value);
            }
        }
    }
}

void FontResourceGenerator::generateLanguage(const std::string& language)
{
    const std::string folder = expand("$GAME_DATA/Gui/Language/" + language);
    std::error_code error;
    if (fs::is_directory(folder, error)) writeLimitedFontData(folder, m_fontTexts);
}

void FontResourceGenerator::writeLimitedFontData(const std::string& folder, const FontTexts& texts) const
{
    const std::string language = fs::path(folder).filename().string();
    CodeSets codes;
    LoadingScreenTexts::collectCodes(LoadingScreenTexts::load(folder + "/LoadingScreenTexts.json"), codes);

    TagTable tags;
    tags.load(expand("$GAME_DATA/Gui/Language/English/InterfaceTags.txt"));
    // Without the language's own tags nothing is translated: only the loading-screen font gets
    // characters.
    if (tags.load(folder + "/InterfaceTags.txt")) {
        for (const auto& [font, list] : texts) {
            std::set<std::uint16_t>& set = codes[font];
            for (const std::string& text : list) addCodeUnits(tags.lookup(narrowToWide(text)), set);
        }
    }

    tinyxml2::XMLDocument input;
    tinyxml2::XMLDocument output;
    output.InsertEndChild(output.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
    const tinyxml2::XMLElement* inputRoot = loadXml(input, folder + "/Fonts.xml") ? input.FirstChildElement("MyGUI") : nullptr;
    if (inputRoot != nullptr) {
        tinyxml2::XMLNode* root = output.InsertEndChild(inputRoot->ShallowClone(&output));
        for (const tinyxml2::XMLElement* resource = inputRoot->FirstChildElement("Resource"); resource != nullptr;
             resource = resource->NextSiblingElement("Resource")) {
            tinyxml2::XMLElement* wrapper = output.NewElement("ResourceWrapper");
            tinyxml2::XMLElement* copy = resource->ShallowClone(&output)->ToElement();
            for (const tinyxml2::XMLElement* property = resource->FirstChildElement("Property"); property != nullptr;
                 property = property->NextSiblingElement("Property"))
                copy->InsertEndChild(property->ShallowClone(&output));
            wrapper->InsertEndChild(copy);
            const auto set = codes.find(attributeOf(resource, "name"));
            if (set != codes.end() && !set->second.empty()) appendCodes(output, *copy, set->second);
            root->InsertEndChild(wrapper);
        }
    }

    const std::string path = m_fontCacheFolder + "/" + language + "/LimitedFontData.xml";
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (file) output.SaveFile(file.get(), false);
}
