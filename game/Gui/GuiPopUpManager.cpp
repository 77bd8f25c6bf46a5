/*
 * Queues pop-up requests, turns error keys into display texts and drives one pop-up at a time
 * through the view. A push fills in missing callbacks and adds to a locked queue; update() moves
 * that queue to a main-thread one and shows the oldest request when nothing is up. A button
 * handler runs the matching callback and then shows the next request or hides the view, while a
 * progress box ends when its poll returns false. The request being shown stays in m_current with
 * its title unresolved, so the view can be rebuilt from it.
 */
#include "game/Gui/GuiPopUpManager.h"

#include "VorlixCommon/Framework/Console.h"

namespace {

void fillPopUpDefaults(PopUpRequest& request)
{
    if (!request.onOk) request.onOk = [] {};
    if (!request.onCancel) request.onCancel = [] {};
    if (!request.onText) request.onText = [](const std::string&) {};
    if (!request.poll) request.poll = [](unsigned&, unsigned&, std::string&) { return true; };
}

// The key is compared with the whole request title, and a match also replaces the request's own
// text.
struct PopUpErrorKey {
    const char* key;
    const char* title;
    const char* text;
};

// First match wins.
constexpr PopUpErrorKey kPopUpErrorKeys[] = {
    {"WARNING_TUNNELING", "#{WARNING_TUNNELING_TITLE}", "#{WARNING_TUNNELING_LINE1}\n#{WARNING_TUNNELING_LINE2}"},
    {"LOAD_ERROR_UNPUBLISHED_CONTENT", "#{LOAD_ERROR_UNPUBLISHED_MOD_TITLE}",
     "#{LOAD_ERROR_UNPUBLISHED_MOD_LINE1}\n#{LOAD_ERROR_UNPUBLISHED_MOD_LINE2}"},
    {"VERSION_MISMATCH", "#{ERRMSG_TITLE_FAILED_TO_LOAD_WORLD}", "#{ERRMSG_VERSION_MISMATCH_LINE1}\n#{ERRMSG_VERSION_MISMATCH_LINE2}"},
    {"CONNECTION_FAILED", "#{ERRMSG_TITLE_CONNECTION_FAILED}", ""},
    {"CONNECTION_TIMEOUT", "#{ERRMSG_TITLE_CONNECTION_FAILED}",
     "#{ERRMSG_CONNECTION_TIMEOUT_LINE1}\n#{ERRMSG_CONNECTION_TIMEOUT_LINE2}"},
    {"CONNECTION_LOST", "#{ERRMSG_TITLE_CONNECTION_LOST}", "#{ERRMSG_CONNECTION_LOST_LINE1}\n#{ERRMSG_CONNECTION_LOST_LINE2}"},
    {"SERVER_SHUTDOWN", "#{ERRMSG_TITLE_CONNECTION_LOST}", "#{ERRMSG_SERVER_SHUTDOWN_LINE1}\n#{ERRMSG_SERVER_SHUTDOWN_LINE2}"},
    {"KICKED_FROM_SERVER", "#{ERRMSG_TITLE_CONNECTION_LOST}",
     "#{ERRMSG_KICKED_FROM_SERVER_LINE1}\n#{ERRMSG_KICKED_FROM_SERVER_LINE2}"},
    {"UNLOAD_MOD", "#{ERRMSG_TITLE_WARNING}", "#{ERRMSG_UNLOAD_MOD_LINE1}\n#{ERRMSG_UNLOAD_MOD_LINE2}\n#{ERRMSG_UNLOAD_MOD_LINE3}"},
};

}  // namespace

int messageKindFor(const std::string& title, const std::string& text)
{
    // Counts bytes of the raw text, before any key is resolved: 150 bytes still fit the normal
    // box, 151 take the large one.
    if (text.size() > 150) return PopUpKind_LargeMessage;
    return title.empty() ? PopUpKind_MessageNoTitle : PopUpKind_Message;
}

PopUpTexts resolvePopUpTexts(const std::string& title, const std::string& text,
                             const std::function<std::string(const std::string& item)>& contentOfItem)
{
    for (const PopUpErrorKey& entry : kPopUpErrorKeys)
        if (title == entry.key) return {entry.title, entry.text, false};
    // Here the text is the item to look up. If the lookup gives "Pack", the second line ends in ":
    // Pack"; with no lookup or an empty result it ends in the unknown-content tag.
    if (title == "INVALID_SHAPE_ID") {
        std::string content = contentOfItem ? contentOfItem(text) : std::string();
        if (content.empty()) content = "#{UNKNOWN_MOD}";
        return {"#{ERRMSG_TITLE_ERROR}", "#{ERRMSG_INVALID_SHAPE_ID}\n#{ERRMSG_REQUIRED_MOD}: " + content, false};
    }
    if (title == "ERROR_MESSAGE") return {"#{ERRMSG_TITLE_ERROR}", text, true};
    if (title == "DATABASE_ERROR_MESSAGE")
        return {"#{ERRMSG_TITLE_ERROR}", "A problem occurred when handling the save file: \n" + text, false};
    return {title, text, false};
}

GuiPopUpManager::GuiPopUpManager(std::unique_ptr<PopUpView> view) : m_view(std::move(view)) {}

GuiPopUpManager::~GuiPopUpManager() = default;

void GuiPopUpManager::pushRequest(PopUpRequest request)
{
    fillPopUpDefaults(request);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_incoming.push(request);
}

void GuiPopUpManager::pushMessage(const std::string& title, const std::string& text, std::function<void()> onClose)
{
    PopUpRequest request;
    request.kind = messageKindFor(title, text);
    request.title = title;
    request.text = text;
    request.onOk = std::move(onClose);
    pushRequest(std::move(request));
}

void GuiPopUpManager::pushYesNoMessage(const std::string& title, const std::string& text, std::function<void()> onYes,
                                       std::function<void()> onNo)
{
    PopUpRequest request;
    request.kind = title.empty() ? PopUpKind_YesNoNoTitle : PopUpKind_YesNo;
    request.title = title;
    request.text = text;
    request.onOk = std::move(onYes);
    request.onCancel = std::move(onNo);
    pushRequest(std::move(request));
}

void GuiPopUpManager::pushProgress(const std::string& title, const std::string& text, ProgressPoll poll)
{
    PopUpRequest request;
    request.kind = PopUpKind_Progress;
    request.title = title;
    request.text = text;
    request.poll = std::move(poll);
    pushRequest(std::move(request));
}

void GuiPopUpManager::initialize()
{
    if (!m_view) return;
    m_view->build();
    // A rebuild during a shown pop-up brings the same pop-up back, answers and polling included.
    if (m_bShowing) presentCurrent();
}

void GuiPopUpManager::update()
{
    {
        // The lock covers only the transfer. Polls and callbacks run after it is released, so they
        // can push requests without locking the mutex twice.
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_incoming.empty()) m_pending.push(m_incoming.pop());
    }
    if (m_bShowing && m_current.kind == PopUpKind_Progress) pollProgress();
    // Tested after polling, so a progress box that ends in this update makes room for the next
    // request at once.
    if (!m_bShowing && !m_pending.empty()) show(m_pending.pop());
}

void GuiPopUpManager::pollProgress()
{
    // These starting values stand when the poll leaves them alone: position 0 of 1, an empty bar.
    unsigned range = 1;
    unsigned position = 0;
    std::string text;
    const bool keep = m_current.poll(range, position, text);
    if (m_view) m_view->setProgress(range, position, text);
    // Ending this way runs neither onOk nor onCancel.
    if (!keep) {
        m_bShowing = false;
        m_current = PopUpRequest();
        if (m_view) m_view->hide();
    }
}

void GuiPopUpManager::show(const PopUpRequest& request)
{
    m_current = request;
    m_bShowing = true;
    // Logged here and not in presentCurrent(), so a rebuild of the widgets does not log the same
    // error again.
    if (request.kind != PopUpKind_TextInput && request.title == "ERROR_MESSAGE") LOG_ERROR(request.text);
    presentCurrent();
}

void GuiPopUpManager::presentCurrent()
{
    if (!m_view) return;
    // A text-input title is shown literally, even if it equals an error key.
    if (m_current.kind == PopUpKind_TextInput) {
        m_view->show(m_current.kind, m_current.title, std::string());
        return;
    }
    const PopUpTexts texts = resolvePopUpTexts(m_current.title, m_current.text, m_contentOfItem);
    m_view->show(m_current.kind, texts.title, texts.text);
}

void GuiPopUpManager::showNextOrHide()
{
    m_bShowing = false;
    m_current = PopUpRequest();
    if (!m_pending.empty()) {
        show(m_pending.pop());
        return;
    }
    if (m_view) m_view->hide();
}

void GuiPopUpManager::onOk()
{
    // A click that arrives with nothing shown is ignored.
    if (!m_bShowing) return;
    // The callback may push further requests; it runs before the next one shows.
    const std::function<void()> callback = m_current.onOk;
    callback();
    showNextOrHide();
}

void GuiPopUpManager::onCancel()
{
    if (!m_bShowing) return;
    // Copied so the function outlives any change to m_current while it runs.
    const std::function<void()> callback = m_current.onCancel;
    callback();
    showNextOrHide();
}

void GuiPopUpManager::onAcceptText()
{
    if (!m_bShowing) return;
    // Taken before the callback and the next pop-up, because reading clears the box. Without a
    // view the callback gets an empty string.
    const std::string text = m_view ? m_view->takeInputText() : std::string();
    const std::function<void(const std::string&)> callback = m_current.onText;
    callback(text);
    showNextOrHide();
}
