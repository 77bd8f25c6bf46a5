#pragma once
// The options pages' "restore defaults?" question: a darkened overlay over the whole view with a
// message, Yes and No. No (and the page's Default button) toggles it; Yes runs the page's reset.
// A question with an answer of its own for No (the display page's "keep this display?") gives it
// to build.
#include <functional>
#include <string>

namespace MyGUI {
class Widget;
}

class RestoreDialog {
public:
    ~RestoreDialog();
    // Builds it hidden (destroying an earlier one) with the message tag and the reset.
    void build(const std::string& messageTag, std::function<void()> onYes, float scale, std::function<void()> onNo = {});
    // The message as it is, tags replaced.
    void setMessage(const std::string& text);
    std::string message() const;
    void show();
    void destroy();
    void toggle();
    void hide();
    bool isVisible() const;

private:
    void onYes(MyGUI::Widget* sender);
    void onNo(MyGUI::Widget* sender);

    MyGUI::Widget* m_pDialog = nullptr;
    std::function<void()> m_onYes;
    std::function<void()> m_onNo;
};
