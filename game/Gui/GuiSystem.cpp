#include "game/Gui/GuiSystem.h"


#include <json/json.h>
#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/TextConversion.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Application/SubsystemFactory.h"
#include "VorlixCommon/Gui/Platform/GuiDataManager.h"
#include "VorlixCommon/Gui/Platform/GuiPlatform.h"
#include "VorlixCommon/Gui/Platform/GuiRenderManager.h"
#include "game/Settings/GameSettings.h"
#include "platform/store/StorePlatform.h"

GuiSystem* g_vorlixGuiSystem = nullptr;

namespace {
// Deliberately not a static object with a destructor: GL objects may only be freed while the
// context lives, so a GUI that nobody destroyed is left to the end of the process instead.
GuiSystem* s_pApplicationGui = nullptr;
bool s_bApplicationGuiStarted = false;
}  // namespace

bool startApplicationGui(GuiSystem::Services services, std::int32_t width, std::int32_t height)
{
    if (s_pApplicationGui != nullptr) return true;
    s_pApplicationGui = new GuiSystem(std::move(services));
    s_bApplicationGuiStarted = s_pApplicationGui->startGui(width, height);
    if (!s_bApplicationGuiStarted) destroyApplicationGui();
    return s_bApplicationGuiStarted;
}

void destroyApplicationGui()
{
    delete s_pApplicationGui;
    s_pApplicationGui = nullptr;
    s_bApplicationGuiStarted = false;
}

namespace {
constexpr const char* kEnglish = "English";
// DejaVu Sans, the face the GUI fonts are rendered from, as the fonts-dejavu-core package
// installs it.
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu";

std::string storePlatformLanguage()
{
    platform::store::StorePlatform* store = platform::store::StorePlatform::get();
    if (store == nullptr || !store->isInitialized()) return {};
    return store->getCurrentGameLanguage();
}

// The folder languages.json gives for a store language; empty when the file is missing, does not
// parse, is not an object, or has no text member of that name.
std::string lookUpLanguageFolder(const std::string& jsonPath, const std::string& storeLanguage)
{
    const std::string content = readTextFile(jsonPath);
    if (content.empty()) return {};
    Json::Value root;
    std::string errors;
    if (!parseJsonText(content, root, errors)) {
        LOG_WARNING("Could not parse '", jsonPath, "': ", errors);
        return {};
    }
    if (!root.isObject() || !root.isMember(storeLanguage) || !root[storeLanguage].isString()) return {};
    return root[storeLanguage].asString();
}

// A language names one folder directly below the language folder; anything that would lead
// elsewhere counts as a folder that does not exist.
bool isPlainFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}
}  // namespace

GuiSystem::GuiSystem(Services services) : m_services(std::move(services))
{
    if (!m_services.storeLanguage) m_services.storeLanguage = storePlatformLanguage;
}

GuiSystem::~GuiSystem() { shutdown(); }

std::string GuiSystem::expand(const std::string& path) const
{
    DirectoryManager* directories = m_services.directories != nullptr ? m_services.directories : g_vorlixDirectoryManager;
    return directories != nullptr ? directories->expandPath(path) : path;
}

bool GuiSystem::startGui(std::int32_t width, std::int32_t height)
{
    if (m_bStarted) return true;
    logInfo("Initializing GUI");
    m_gui = std::make_shared<MyGUI::Gui>();
    m_platform = std::make_shared<GuiPlatform>();

    logInfo("Creating MyGUI DX11 platform");
    if (!m_platform->initialise(g_guiLogFilePath)) {
        LOG_ERROR("The GUI platform could not start: no GUI this run");
        m_platform.reset();
        m_gui.reset();
        return false;
    }

    logInfo("Adding GUI resource locations");
    GuiDataManager* data = m_platform->getDataManagerPtr();
    std::string gameData = expand("$GAME_DATA");
    data->addResourceLocation(gameData + "/Gui", true);
    logInfo("Added: ", gameData, "/Gui");
    data->addResourceLocation(kSystemFontFolder, false);
    data->addResourceLocation(g_fontCacheFolder, true);
    logInfo("Added: ", g_fontCacheFolder);
    data->addResourceLocation(gameData + "/Terrain/Tiles", false);
    data->addResourceLocation(g_tilesFolder, true);
    logInfo("Added: ", gameData, "/Terrain/Tiles");
    // The blueprints' icon copies that the import screen shows.
    if (!g_workshopIconsFolder.empty()) data->addResourceLocation(g_workshopIconsFolder, false);

    logInfo("Initializing GUI resources");
    // The library reports bad resource files in its own log; the few faults it throws for are
    // logged here too, and the GUI carries on with what did load.
    try {
        m_gui->initialise("GuiConfig.xml");
    } catch (const MyGUI::Exception& error) {
        LOG_ERROR("GUI resources: ", error.what());
    }
    m_bStarted = true;
    g_vorlixGuiSystem = this;

    m_platform->getRenderManagerPtr()->setViewSize(width, height);

    MyGUI::InputManager::getInstance().eventChangeKeyFocus += MyGUI::newDelegate(this, &GuiSystem::onKeyFocusChanged);

    registerProgramWidgets(MyGUI::FactoryManager::getInstance());

    logInfo("Generating font cache");
    if (m_services.generateFontCache) m_services.generateFontCache();

    applyLanguage();

    logHighlighted("MyGui created successfully");
    return true;
}

void GuiSystem::applyLanguage()
{
    std::string language;
    if (m_services.settings != nullptr) m_services.settings->getString("Language", language);

    if (language.empty()) {
        std::string storeLanguage = m_services.storeLanguage ? m_services.storeLanguage() : std::string();
        if (!storeLanguage.empty()) {
            language = lookUpLanguageFolder(expand("$GAME_DATA/Gui/Language/languages.json"), storeLanguage);
        }
        if (language.empty()) language = kEnglish;
        if (m_services.settings != nullptr) {
            m_services.settings->setString("Language", language);
            m_services.settings->setChanged(true);
        }
    }

    if (!isPlainFolderName(language) || !pathExists(expand("$GAME_DATA/Gui/Language/") + language)) {
        language = kEnglish;
        if (m_services.settings != nullptr) {
            m_services.settings->setString("Language", language);
            m_services.settings->setChanged(true);
        }
    }

    logInfo("Language set to: '", language, "'");
    m_language = language;
    if (!m_bStarted) return;

    MyGUI::LanguageManager& languages = MyGUI::LanguageManager::getInstance();
    languages.clearUserTags();
    try {
        languages.loadUserTags("./English/InterfaceTags.txt");
        languages.loadUserTags("./" + language + "/InterfaceTags.txt");
    } catch (const MyGUI::Exception& error) {
        LOG_ERROR("Interface tags of '", language, "': ", error.what());
    }
    if (m_services.loadLanguageFonts) m_services.loadLanguageFonts(language);
    languages.addUserTag("LANGUAGE", language);
}

void GuiSystem::draw()
{
    if (m_bStarted) m_platform->getRenderManagerPtr()->drawOneFrame();
}

void GuiSystem::resize(std::int32_t width, std::int32_t height)
{
    if (m_bStarted && width > 0 && height > 0) m_platform->getRenderManagerPtr()->setViewSize(width, height);
}

void GuiSystem::onKeyFocusChanged(MyGUI::Widget* widget)
{
    if (m_services.keyFocusChanged) m_services.keyFocusChanged(widget);
}

void GuiSystem::shutdown()
{
    if (!m_bStarted) return;
    m_bStarted = false;
    if (g_vorlixGuiSystem == this) g_vorlixGuiSystem = nullptr;
    MyGUI::InputManager::getInstance().eventChangeKeyFocus -= MyGUI::newDelegate(this, &GuiSystem::onKeyFocusChanged);
    m_gui->shutdown();
    m_platform->shutdown();
    m_gui.reset();
    m_platform.reset();
}
