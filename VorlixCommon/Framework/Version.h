#pragma once

// The build number shown in the menus and sent in the connection handshake.
constexpr int g_buildNumber = 397;

const char* vorlixBuildText();
