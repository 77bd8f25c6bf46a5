#pragma once
// The caller's file and line, for messages that name where they were raised. A standard library
// without std::source_location (clang 14 over libstdc++ 12, which the fuzz build uses) gets an
// equivalent made from the compiler's builtins.
#include <cstdint>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(std::uint_least32_t line = __builtin_LINE(),
                                            const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION()) noexcept
    {
        SourceLocation where;
        where.m_line = line;
        where.m_file = file;
        where.m_function = function;
        return where;
    }
    constexpr std::uint_least32_t line() const noexcept { return m_line; }
    constexpr std::uint_least32_t column() const noexcept { return 0; }
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr const char* function_name() const noexcept { return m_function; }

private:
    std::uint_least32_t m_line = 0;
    const char* m_file = "";
    const char* m_function = "";
};
#endif
