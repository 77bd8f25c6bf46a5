#include "game/SaveGame/SessionSave.h"

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "game/Services/PopUpManager.h"

namespace {

// The longest question the yes/no box shows whole.
constexpr std::size_t kLongestQuestion = 150;

}  // namespace

SessionSave::SessionSave(GOMBase& registry, KeyedBlobStore* scriptData, KeyedBlobStore* genericData,
                         UuidBlobStore* uuidData)
    : m_feed(registry), m_access(registry, m_feed)
{
    m_database.setObjectAccess(&m_access);
    m_database.setChangeFeed(&m_feed);
    m_database.setBlobStores(scriptData, genericData, uuidData);
    // The failed run's records stay queued for the next one; the player learns the file is behind.
    m_database.setFailureHandler([this](const std::string& error) {
        LOG_ERROR(error);
        if (!m_bSavingToLeave) pushErrorPopUp(std::string(ErrorKind::DatabaseErrorMessage), error);
    });
}

SessionSave::~SessionSave()
{
    // The background run uses the feed and the access object: it ends before they go.
    if (m_bOpen) m_database.waitForTask();
}

bool SessionSave::open(const GameInfo& info)
{
    m_database.createDatabase();
    try {
        const bool created = m_database.openSaveFile(info.m_savePath);
        m_bOpen = true;
        if (created) {
            SaveGameInfo description;
            description.m_iGameMode = static_cast<std::int32_t>(info.m_eGameMode);
            description.m_iSeed = info.m_iSeed;
            for (const ContentId& content : info.m_vecContent)
                description.m_mods.push_back(SaveContentId{content.fileId, content.localId});
            m_database.writeGameInfo(description);
        }
        m_database.loadSessionData();
    } catch (const std::exception& error) {
        // Refused before anything was written (a file that may not be written, the disk full, a
        // file another program holds): the player is told why the game does not start.
        const std::string reason = "The save file '" + info.m_savePath + "' cannot be used: " + error.what();
        LOG_ERROR(reason);
        pushErrorPopUp(std::string(ErrorKind::DatabaseErrorMessage), reason);
        return false;
    }
    return true;
}

void SessionSave::LoadedObjectAccess::postLoad(NetObj& object)
{
    ObjectModelSaveAccess::postLoad(object);
    m_feed.absorbLoaded(object);
}

void SessionSave::deliverLoadedAreas() { m_database.deliverLoadedAreas(); }

void SessionSave::update(std::uint32_t tickCount)
{
    m_database.saveAll(tickCount, false);
    deliverLoadedAreas();
}

bool SessionSave::saveAndWait(std::uint32_t tickCount)
{
    m_database.saveAll(tickCount, true);
    m_database.waitForTask();
    return !m_database.hasFailedWork();
}

bool SessionSave::confirmLeave(std::uint32_t tickCount, std::function<void()> leaveAnyway)
{
    // The question is still open: its answer decides.
    if (m_leaveQuestion.isOpen()) return false;
    m_bSavingToLeave = true;
    const bool saved = saveAndWait(tickCount);
    m_bSavingToLeave = false;
    if (saved) return true;
    // Nobody to ask (no pop-ups in this program): the failure is in the log, and the player goes.
    if (g_vorlixPopUpManager == nullptr) return true;
    logInfo("Leaving waits for the player: the game could not be saved");
    // The question's box holds about four lines: a reason too long for it (a save's long path)
    // comes first in a message of its own, which the large box shows whole.
    const std::string question = "Leave anyway? What was done since the last save would be lost.";
    std::string text = "The game could not be saved: " + m_database.failureReason() + "\n" + question;
    if (text.size() > kLongestQuestion) {
        g_vorlixPopUpManager->pushMessage(std::string(ErrorKind::DatabaseErrorMessage), m_database.failure(), {});
        text = "The game could not be saved.\n" + question;
    }
    m_leaveQuestion.ask({"#{ERRMSG_TITLE_ERROR}", std::move(text), "Leaving without saving: the player chose to",
                         "Staying in the game: the player chose not to leave unsaved"},
                        std::move(leaveAnyway));
    return false;
}
