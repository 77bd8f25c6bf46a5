#pragma once
// What the creation screens reach outside their windows. The game fills it from the session's
// services; tests put recorders in. Unset functions do nothing (and report nothing there).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class UserGeneratedContentBlueprint;
class BlueprintLibrary;
class CanvasHandler;
class Client2ServerEvents;
class Lift;
class ShapeManager;
class SteamWorkshopManager;
namespace rend {
class BatchManager;
}

struct CreationScreenServices {
    BlueprintLibrary* library = nullptr;
    // Workshop records, publishing and the store's pages; null where no store runs.
    SteamWorkshopManager* workshop = nullptr;
    // The local player's lift; null without one.
    std::function<std::shared_ptr<Lift>()> lift = [] { return std::shared_ptr<Lift>(); };
    // The queues the requests go out on (the lift's id for 152 and 156, the import record).
    std::function<Client2ServerEvents*()> requests = [] { return static_cast<Client2ServerEvents*>(nullptr); };
    const ShapeManager* shapes = nullptr;
    // A canvas handler for one screen's preview; null where nothing can render.
    std::function<std::unique_ptr<CanvasHandler>()> makeCanvasHandler;
    rend::BatchManager* previewBatches = nullptr;
    // Escape pressed in one of the screens' text boxes while it holds the keys: handed on as the
    // press would be without the focus (it closes the screen).
    std::function<void()> textBoxEscape;
    // A message to the player: title key and text.
    std::function<void(const std::string& title, const std::string& text)> message = [](const std::string&,
                                                                                          const std::string&) {};
};

// The lift's source blueprint: the blueprint its creation was built from or saved as, so that the
// export screen offers to save back into it. Kept per lift id; a lift that goes keeps nothing.
class LiftBlueprintLinks {
public:
    void setBlueprint(std::uint32_t liftId, std::shared_ptr<UserGeneratedContentBlueprint> blueprint);
    std::shared_ptr<UserGeneratedContentBlueprint> getBlueprint(std::uint32_t liftId) const;
    // The pending-import slot: the blueprint just sent to be built, taken by the next lift seen
    // with a creation on it.
    void setPendingImport(std::shared_ptr<UserGeneratedContentBlueprint> blueprint) { m_pending = std::move(blueprint); }
    std::shared_ptr<UserGeneratedContentBlueprint> takePendingImportBlueprint() { return std::move(m_pending); }

private:
    std::uint32_t m_liftId = 0;
    std::shared_ptr<UserGeneratedContentBlueprint> m_blueprint;
    std::shared_ptr<UserGeneratedContentBlueprint> m_pending;
};
