#pragma once
// The pop-up manager: modal messages, questions and progress boxes over everything else. Any
// thread queues requests; the main thread shows them one at a time, oldest first.
//
//   g_vorlixPopUpManager->pushYesNoMessage("#{TITLE}", "#{QUESTION}", onYes, onNo);
//   ...
//   popUps.update();   // main thread, once per frame
//
// What the player sees goes through a PopUpView; the GUI's own view is made by
// makeMyGuiPopUpView. Without a view the manager still keeps its queues and answers the same
// button calls, which is how it runs without a GUI.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "VorlixCommon/Framework/Queue.h"
#include "game/Services/PopUpManager.h"

enum PopUpKind : int {
    PopUpKind_Message = 0,
    PopUpKind_LargeMessage = 1,
    PopUpKind_MessageNoTitle = 2,
    PopUpKind_YesNo = 3,
    PopUpKind_YesNoNoTitle = 4,
    PopUpKind_Progress = 5,
    PopUpKind_TextInput = 6,
    PopUpKind_Count = 7,
};

struct PopUpRequest {
    int kind = PopUpKind_Message;
    std::string title;  // kinds 0 to 5: may be an error key ("CONNECTION_LOST", ...)
    std::string text;
    std::function<void()> onOk = [] {};
    std::function<void()> onCancel = [] {};
    std::function<void(const std::string&)> onText = [](const std::string&) {};
    PopUpManager::ProgressPoll poll = [](unsigned&, unsigned&, std::string&) { return true; };
};

// Messages longer than 150 bytes take the large box whatever the title; otherwise an empty title
// takes the box without a title.
int messageKindFor(const std::string& title, const std::string& text);

// The shown title and text of a request of kinds 0 to 5: the error keys give their language
// tags, every other title is shown as it is. `contentOfItem` names the content defining an item
// ("" when none).
struct PopUpTexts {
    std::string title;
    std::string text;
    bool logAsError = false;  // "ERROR_MESSAGE": the text also goes to the log
};
PopUpTexts resolvePopUpTexts(const std::string& title, const std::string& text,
                             const std::function<std::string(const std::string& item)>& contentOfItem);

class PopUpView {
public:
    virtual ~PopUpView() = default;
    // (Re)creates the widgets; they start hidden.
    virtual void build() = 0;
    // Shows the panel of `kind` with its texts (title and text already resolved; language tags
    // are replaced for kinds 0 to 5, the text-input title is shown as it is).
    virtual void show(int kind, const std::string& title, const std::string& text) = 0;
    virtual void setProgress(unsigned range, unsigned position, const std::string& text) = 0;
    virtual void hide() = 0;
    // The text of the text-input box, which is then cleared.
    virtual std::string takeInputText() = 0;
};

class GuiPopUpManager : public PopUpManager {
public:
    // `view` may be null (no GUI).
    explicit GuiPopUpManager(std::unique_ptr<PopUpView> view = nullptr);
    ~GuiPopUpManager() override;
    // Before initialize: the view that shows the pop-ups.
    void setView(std::unique_ptr<PopUpView> view) { m_view = std::move(view); }

    void pushMessage(const std::string& title, const std::string& text, std::function<void()> onClose) override;
    void pushYesNoMessage(const std::string& title, const std::string& text, std::function<void()> onYes,
                          std::function<void()> onNo) override;
    void pushProgress(const std::string& title, const std::string& text, ProgressPoll poll) override;
    // Any request, also of the text-input kind; missing callbacks become no-ops.
    void pushRequest(PopUpRequest request);

    // Builds the widgets; runs again on a resize. A pop-up shown at that time is shown again
    // with its callbacks, and a progress pop-up goes on being polled.
    void initialize() override;
    void update() override;

    // Button handlers (main thread): "Button"/"Yes", "No"/"Cancel", "Ok"/Enter in "Input".
    void onOk();
    void onCancel();
    void onAcceptText();

    bool isShowing() const override { return m_bShowing; }
    const PopUpRequest& current() const { return m_current; }
    // Requests moved to the main thread and not shown yet.
    int pendingCount() const { return m_pending.count(); }

    // Names the content that defines an item, for "INVALID_SHAPE_ID" pop-ups.
    std::function<std::string(const std::string& item)> m_contentOfItem = [](const std::string&) { return std::string(); };

private:
    void showNextOrHide();
    void show(const PopUpRequest& request);
    void presentCurrent();
    void pollProgress();

    std::mutex m_mutex;
    Queue<PopUpRequest> m_incoming;  // any thread, under m_mutex
    Queue<PopUpRequest> m_pending;   // main thread
    std::unique_ptr<PopUpView> m_view;
    PopUpRequest m_current;
    bool m_bShowing = false;
};

// The view over the GUI's widgets: a dimmed full-view root on layer "Info" with the seven
// layouts' panels centred in it. Null when no GUI exists.
std::unique_ptr<PopUpView> makeMyGuiPopUpView(GuiPopUpManager& manager);
