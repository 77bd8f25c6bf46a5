#pragma once
// Places the local player's camera every frame: the eye in first person and in the third-person
// views on foot and seated, the view direction and up vector, the field of view, the sway of a
// camera shake, and a third-person distance kept clear of the world by two sweeps. It also
// carries the "AtmosphericDust" effect, which always sits at the eye.
#include <cstdint>
#include <memory>

#include <LinearMath/btVector3.h>

class Character;
class Effect;
class EffectManager;

// Three rows; a row vector v turns into world space as v.x * row0 + v.y * row1 + v.z * row2.
struct Mat3 {
    Mat3() = default;
    Mat3(const btVector3& r0, const btVector3& r1, const btVector3& r2) : rows{r0, r1, r2} {}
    btVector3 transform(const btVector3& v) const { return rows[0] * v.x() + rows[1] * v.y() + rows[2] * v.z(); }

    btVector3 rows[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
};

// What the rig reads of the character.
struct CameraSubject {
    btVector3 position{0, 0, 0};
    btVector3 velocity{0, 0, 0};
    // Where the seat holds the character; used instead of position while seated.
    btVector3 seatPosition{0, 0, 0};
    float yaw = 0.0f;
    // Unit vector: (0, 1, 0) turned by the pitch about X, then by the yaw about Z.
    btVector3 viewDirection{0, 1, 0};
    bool crouching = false;
    bool seated = false;

    static CameraSubject fromCharacter(const Character& character);
};

// A camera pose that an animation blends in: the third-person tool animation's (weight,
// distance, field of view, offset) or the first-person hands' (weight = blend x weight, field of
// view, offset). Offsets are in the character's yaw frame (+Y forward, +X right).
struct CameraBlend {
    float weight = 0.0f;
    float distance = 0.0f;
    float fieldOfView = 45.0f;
    btVector3 offset{0, 0, 0};
};

class CameraRig {
public:
    static constexpr float kBaseFieldOfView = 45.0f;
    static constexpr float kFieldOfViewPerStep = 5.0f;
    static constexpr float kMinBlendedFieldOfView = 10.0f;
    static constexpr float kMaxBlendedFieldOfView = 90.0f;
    // The distance factor: the farthest the third-person camera goes, on foot and seated.
    static constexpr float kOnFootDistanceFactor = 4.0f;
    static constexpr float kSeatedDistanceFactor = 12.0f;
    // Shakes weaker than this are dropped and stop decaying.
    static constexpr float kShakeThreshold = 0.001f;
    static constexpr float kSeatedEyeDrop = 0.15f;

    // Starts the dust effect through the manager; without one (a test, a server) there is none.
    explicit CameraRig(EffectManager* effects = nullptr);
    ~CameraRig();
    CameraRig(const CameraRig&) = delete;
    CameraRig& operator=(const CameraRig&) = delete;

    // zoomStep 0 is first person; factor is the farthest third-person distance
    // (kOnFootDistanceFactor or kSeatedDistanceFactor); dt in seconds. Reads the game-tick
    // clock, the "FOV" setting and, in third person, sweeps the client physics.
    void update(const CameraSubject& subject, const CameraBlend& thirdPerson, const CameraBlend& hands,
                std::int32_t zoomStep, float factor, float dt);

    // A shake only ever raises the amount; the rig lets it die away.
    void addShake(float amount);

    const std::shared_ptr<Effect>& getDust() const { return dust; }

    // Origin of the look ray: the eye in first person; in third person the point over the
    // shoulder, or the eye when the way from the head to that point is blocked.
    btVector3 headPosition{0, 0, 0};
    // The followed character position, its height smoothed.
    btVector3 basePosition{0, 0, 0};
    btVector3 shakenPosition{0, 0, 0};
    btVector3 eyePosition{0, 0, 0};
    btVector3 viewDirection{0, 1, 0};
    // Horizontal right vector x viewDirection.
    btVector3 up{0, 0, 1};
    // World up, or the seat's up in the first-person vehicle view; written by the player.
    btVector3 targetUp{0, 0, 1};
    float smoothZoom = 0.0f;
    // Vertical, degrees.
    float fieldOfView = kBaseFieldOfView;
    float shakeAmount = 0.0f;
    std::shared_ptr<Effect> dust;
};
