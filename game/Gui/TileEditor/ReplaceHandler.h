#pragma once
// Binds a handler to a GUI event in place of every handler bound before. The GUI library marks its
// replacing assignment as obsolete, though it is the only form that drops earlier handlers.
namespace tilebuilder {

template <typename Event, typename Delegate>
void replaceHandler(Event& event, Delegate* handler)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    event = handler;
#pragma GCC diagnostic pop
}

}  // namespace tilebuilder
