#pragma once
// Layout look-ups of the creation screens: a widget the code binds must be in the layout with
// its kind, else building the screen stops with the error (std::runtime_error).
#include <MyGUI.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// A GUI delegate from a lambda; each gets an id of its own, as the GUI's removal asks for.
std::int64_t nextGuiDelegateId();
template <typename F>
auto lambdaDelegate(F&& function)
{
    return MyGUI::newDelegate(std::function(std::forward<F>(function)), nextGuiDelegateId());
}

template <typename T>
T* needWidget(MyGUI::Widget* root, const std::string& name)
{
    MyGUI::Widget* widget = root != nullptr ? root->findWidget(name) : nullptr;
    if (widget == nullptr) throw std::runtime_error("the layout has no widget '" + name + "'");
    T* typed = widget->castType<T>(false);
    if (typed == nullptr) throw std::runtime_error("the layout's widget '" + name + "' is not a " + T::getClassTypeName());
    return typed;
}

inline std::string languageText(const std::string& tagged)
{
    return MyGUI::LanguageManager::getInstancePtr() != nullptr
               ? MyGUI::LanguageManager::getInstance().replaceTags(tagged).asUTF8()
               : tagged;
}

// A window that hides lets go of the key focus held inside it: a hidden edit box would go on
// taking the keys (Escape included) from the game.
void hideWindow(MyGUI::Widget* root);

// A confirmation over the whole view: "GreyMsgBox.layout" on a black 0.7 backdrop, hidden.
MyGUI::Widget* buildConfirmation(const char* message, float fontScale);
