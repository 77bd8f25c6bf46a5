#pragma once
// Helpers for tests that start the video system: a chosen SDL video driver for the test's
// duration.
#include <cstdlib>
#include <optional>
#include <string>

namespace platform::test {

// Sets an environment variable for one scope and puts the old value back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_previous = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_previous)
            setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// SDL's offscreen driver: windows and GL contexts without any display.
struct OffscreenVideo {
    ScopedEnvironment driver{"SDL_VIDEODRIVER", "offscreen"};
};

inline bool haveXDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace platform::test
