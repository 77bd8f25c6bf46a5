// Character sounds on a recording audio device: footsteps once per step frame of the run and
// crouch cycles whatever the frame rate, crouch and get-up, and silence while moving stops.
#include <gtest/gtest.h>

#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "game/Character/AnimatedCharacterShared.h"
#include "game/Character/AnimatedCharacterSound.h"

namespace {

// Tests the sounds without a character or a movement: the test itself plays their part by setting
// the clocks, the move direction and the crouch state before it calls update().
class CharacterSoundTest : public ::testing::Test {
protected:
    // Also called inside loops to start a case with a new sound object. It makes the events again
    // and empties the recorder, so the counts of a case start at zero.
    void SetUp() override
    {
        m_shared = std::make_shared<AnimatedCharacterShared>();
        m_sound = std::make_shared<AnimatedCharacterSound>(m_shared);
        m_sound->createEvents([&](const std::string& name) { return m_audio.create(name); });
        // Cleared after the events are made, so that the tests count just what update() and
        // startEvent() cause.
        m_audio.clear();
    }

    // Plays whole cycles of one second at the frame rate, the clock wrapping as the movement's does.
    void playCycles(bool crouched, int framesPerSecond, int cycles)
    {
        const float dt = 1.0f / float(framesPerSecond);
        // A quarter frame in, so that rounding never lands a clock just below a frame boundary.
        float clock = 0.25f * dt;
        // At 30 frames a second the clock reads 0.25 / 30, 1.25 / 30 and so on. It stays a quarter
        // of a frame past the boundary, and one cycle takes 30 updates.
        for (int frame = 0; frame < framesPerSecond * cycles; ++frame) {
            (crouched ? m_sound->crouchClock : m_sound->runClock) = clock;
            m_sound->update(true, crouched, glm::vec3(1, 2, 3), glm::vec3(0, 1, 0), 4.0f);
            clock = std::fmod(clock + dt, 1.0f);
        }
    }

    AudioEventRecorder m_audio;
    std::shared_ptr<AnimatedCharacterShared> m_shared;
    std::shared_ptr<AnimatedCharacterSound> m_sound;
};

TEST_F(CharacterSoundTest, CreatesTheSixEventsInOrder)
{
    // A recorder and a sound of its own keep the events made by SetUp() out of the list of names.
    AudioEventRecorder audio;
    std::vector<std::string> made;
    AnimatedCharacterSound sound(m_shared);
    sound.createEvents([&](const std::string& name) {
        made.push_back(name);
        return audio.create(name);
    });
    EXPECT_EQ(made, (std::vector<std::string>{"Character movement", "Character movement crouched", "Character jump", "Character land",
                                              "Character crouch", "Character get up"}));
}

// At 300 updates a second one cycle frame covers ten updates and must still step once; at 30 each
// frame is seen by one update and must not be missed.
TEST_F(CharacterSoundTest, OneFootstepPerStepFrameAtAnyFrameRate)
{
    struct Case {
        bool crouched;
        int framesPerSecond;
        const char* event;
    };
    for (const Case& test : {Case{false, 30, "Character movement"}, Case{false, 60, "Character movement"},
                             Case{false, 300, "Character movement"}, Case{true, 30, "Character movement crouched"},
                             Case{true, 144, "Character movement crouched"}, Case{true, 300, "Character movement crouched"}}) {
        SCOPED_TRACE(std::string(test.event) + " at " + std::to_string(test.framesPerSecond));
        SetUp();
        // update() plays the crouch or get up sound when the state differs from this one, so it is
        // set to match and the case begins in the middle of steady movement.
        m_sound->lastCrouched = test.crouched;
        m_shared->moveDirection = glm::vec3(0, 1, 0);
        playCycles(test.crouched, test.framesPerSecond, 3);
        // Three cycles with two step frames each.
        EXPECT_EQ(m_audio.count(test.event, "start"), 6u);
        // The cycle that does not belong to the current stance must stay silent.
        EXPECT_EQ(m_audio.count(test.crouched ? "Character movement" : "Character movement crouched", "start"), 0u);
    }
}

TEST_F(CharacterSoundTest, StepsFallOnTheirCycleFrames)
{
    struct Case {
        bool crouched;
        std::vector<int> frames;
    };
    // Frame numbers count thirtieths of a second on the clock, so the first run step falls where
    // the clock reads between 8 / 30 and 9 / 30.
    for (const Case& test : {Case{false, {8, 17}}, Case{true, {5, 11}}}) {
        SetUp();
        m_sound->lastCrouched = test.crouched;
        // Half a unit sideways: steps need a move, but not one forward or of full length.
        m_shared->moveDirection = glm::vec3(0.5f, 0, 0);
        std::vector<int> stepped;
        // The clock is put in the middle of the frame, 8.5 / 30 for frame 8, so rounding cannot
        // shift it into a neighbour.
        for (int frame = 0; frame < 30; ++frame) {
            (test.crouched ? m_sound->crouchClock : m_sound->runClock) = (float(frame) + 0.5f) / 30.0f;
            // The recorder only adds up, so a step is recognised by the count changing across the
            // update.
            const std::size_t before = m_audio.count(test.crouched ? "Character movement crouched" : "Character movement", "start");
            m_sound->update(true, test.crouched, glm::vec3(0), glm::vec3(0), 0.0f);
            if (m_audio.count(test.crouched ? "Character movement crouched" : "Character movement", "start") != before) stepped.push_back(frame);
        }
        EXPECT_EQ(stepped, test.frames);
    }
}

TEST_F(CharacterSoundTest, NoStepsWhileStandingOrAirborne)
{
    struct Case {
        const char* name;
        glm::vec3 move;
        bool grounded;
    };
    for (const Case& test : {Case{"standing", {0, 0, 0}, true}, Case{"airborne", {0, 1, 0}, false}}) {
        SCOPED_TRACE(test.name);
        SetUp();
        m_shared->moveDirection = test.move;
        // Sweeps the clock through the whole run cycle, so the silence comes from the state and
        // not from a clock that stands still.
        for (int frame = 0; frame < 30; ++frame) {
            m_sound->runClock = float(frame) / 30.0f;
            m_sound->update(test.grounded, false, glm::vec3(0), glm::vec3(0), 0.0f);
        }
        EXPECT_EQ(m_audio.count("Character movement", "start"), 0u);
        // The stop is requested again in each of the 30 updates, for both cycles, and not just
        // once when the movement ends.
        EXPECT_EQ(m_audio.count("Character movement", "requestStop"), 30u);
        EXPECT_EQ(m_audio.count("Character movement crouched", "requestStop"), 30u);
    }
}

TEST_F(CharacterSoundTest, CrouchingAndGettingUpPlayOnceEach)
{
    // There are two changes of state in the sequence. The leading false is no change, as a new
    // sound starts out standing, and the repeated values must not play anything again.
    for (bool crouched : {false, true, true, true, false, false}) m_sound->update(true, crouched, glm::vec3(0), glm::vec3(0), 0.0f);
    EXPECT_EQ(m_audio.count("Character crouch", "start"), 1u);
    EXPECT_EQ(m_audio.count("Character get up", "start"), 1u);
}

TEST_F(CharacterSoundTest, EventsFollowTheCharacterAndItsSurface)
{
    m_sound->update(true, false, glm::vec3(1, 2, 3), glm::vec3(0, 4, 0), 7.0f);
    for (const char* event : {"Character movement", "Character movement crouched", "Character jump", "Character land", "Character crouch",
                              "Character get up"}) {
        SCOPED_TRACE(event);
        const auto placed = m_audio.calls(event, "set3DAttributes");
        // One update places an event exactly once, including those that are not playing, so a
        // sound started later is already in position.
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].position, (Vec3f{1, 2, 3}));
    }
    // The steps, the jump and the landing depend on the ground and get the surface; the crouch
    // sound does not.
    for (const char* event : {"Character movement", "Character movement crouched", "Character jump", "Character land"}) {
        const auto surface = m_audio.calls(event, "setParameter");
        ASSERT_EQ(surface.size(), 1u) << event;
        EXPECT_EQ(surface[0].key, "surface");
        EXPECT_EQ(surface[0].value, 7.0f);
    }
    EXPECT_EQ(m_audio.count("Character crouch", "setParameter"), 0u);
}

TEST_F(CharacterSoundTest, RagDollOnlyStopsTheSteps)
{
    m_shared->ragDollActive = true;
    m_shared->moveDirection = glm::vec3(0, 1, 0);
    // The middle of frame 8, a step frame of the run.
    m_sound->runClock = 8.5f / 30.0f;
    // Passing crouched as true is a change from standing, which would play the crouch sound
    // without the rag doll.
    m_sound->update(true, true, glm::vec3(0), glm::vec3(0), 0.0f);
    EXPECT_EQ(m_audio.count("Character movement", "start"), 0u);
    EXPECT_EQ(m_audio.count("Character crouch", "start"), 0u);
    EXPECT_EQ(m_audio.count("Character movement", "requestStop"), 1u);
    // With the rag doll active the update ends after stopping the steps, before the events are
    // placed.
    EXPECT_EQ(m_audio.count("Character movement", "set3DAttributes"), 0u);
}

TEST_F(CharacterSoundTest, RefusedEventsStaySilent)
{
    AudioEventRecorder audio;
    // Refusing one name leaves a null event among the others, and the sound has to work around it.
    audio.refuse("Character movement");
    AnimatedCharacterSound sound(m_shared);
    sound.createEvents([&](const std::string& name) { return audio.create(name); });
    EXPECT_EQ(sound.event(AnimatedCharacterSound::Movement), nullptr);
    m_shared->moveDirection = glm::vec3(0, 1, 0);
    // A step is due here: on the ground, moving and in the middle of frame 8. Both this way of
    // starting the event and the direct call below have to cope with the null event.
    sound.runClock = 8.5f / 30.0f;
    sound.update(true, false, glm::vec3(0), glm::vec3(0), 0.0f);
    sound.startEvent(AnimatedCharacterSound::Movement);
    EXPECT_EQ(audio.count("Character movement", "start"), 0u);
}

}  // namespace
