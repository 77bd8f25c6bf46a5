// The command line, whole, and as the argument list it is rebuilt from.
#include <cstdint>
#include <vector>

#include "game/Application/StartupOptions.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = fuzzsupport::asText(data, size);
    StartupOptions whole;
    parseCommandLine(whole, text);

    // The same bytes split at NUL into program arguments.
    std::vector<std::string> arguments(1);
    for (char c : text) {
        if (c == '\0')
            arguments.emplace_back();
        else
            arguments.back().push_back(c);
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    StartupOptions split;
    parseCommandLine(split, joinCommandLine(static_cast<int>(argv.size()), argv.data()));
    return 0;
}
