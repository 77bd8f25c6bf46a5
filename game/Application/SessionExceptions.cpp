/*
 * Both constructors pass NoLog to the base and call logThrown themselves, so the log names the
 * derived class.
 */
#include "game/Application/SessionExceptions.h"

ServerShutdownException::ServerShutdownException(const std::string& message)
    : VorlixException(NoLog{}, message)
{
    logThrown("ServerShutdownException", message);
}

KickedFromServerException::KickedFromServerException(const std::string& message)
    : VorlixException(NoLog{}, message)
{
    logThrown("KickedFromServerException", message);
}
