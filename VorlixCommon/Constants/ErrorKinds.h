#pragma once
// Keys that say why a session could not start or ended, or what kind of error a message box
// reports. A raiser hands one to the pop-up service as the title; the pop-up swaps a title equal
// to a key for that key's language tags. Keys compare whole, case-sensitively, byte for byte.
#include <array>
#include <string_view>

namespace ErrorKind {
inline constexpr std::string_view VersionMismatch = "VERSION_MISMATCH";
inline constexpr std::string_view ConnectionTimeout = "CONNECTION_TIMEOUT";
inline constexpr std::string_view ConnectionLost = "CONNECTION_LOST";
inline constexpr std::string_view ConnectionFailed = "CONNECTION_FAILED";
inline constexpr std::string_view ServerShutdown = "SERVER_SHUTDOWN";
inline constexpr std::string_view KickedFromServer = "KICKED_FROM_SERVER";
inline constexpr std::string_view InvalidShapeId = "INVALID_SHAPE_ID";
inline constexpr std::string_view DatabaseErrorMessage = "DATABASE_ERROR_MESSAGE";
inline constexpr std::string_view ErrorMessage = "ERROR_MESSAGE";
inline constexpr std::string_view UnloadMod = "UNLOAD_MOD";
inline constexpr std::string_view LoadErrorUnpublishedContent = "LOAD_ERROR_UNPUBLISHED_CONTENT";
}  // namespace ErrorKind

// In definition order; nothing indexes them by number.
inline constexpr std::array<std::string_view, 11> errorKindNames = {
    ErrorKind::VersionMismatch, ErrorKind::ConnectionTimeout, ErrorKind::ConnectionLost,
    ErrorKind::ConnectionFailed, ErrorKind::ServerShutdown, ErrorKind::KickedFromServer,
    ErrorKind::InvalidShapeId, ErrorKind::DatabaseErrorMessage, ErrorKind::ErrorMessage,
    ErrorKind::UnloadMod, ErrorKind::LoadErrorUnpublishedContent,
};

constexpr bool isErrorKindKey(std::string_view title)
{
    for (std::string_view key : errorKindNames) {
        if (key == title)
            return true;
    }
    return false;
}
