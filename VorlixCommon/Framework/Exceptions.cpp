/*
 * Gives the exception types their constructors and sends their log lines through the shared
 * logThrown. The plain named subclasses are generated by one macro. They and DatabaseException
 * enter the base through its NoLog constructor, which stores the message silently, and then log
 * from their own body.
 */
#include "VorlixCommon/Framework/Exceptions.h"

#include "VorlixCommon/Framework/Console.h"

VorlixException::VorlixException(const std::string& message) : m_message(message)
{
    logThrown("VorlixException", message);
}

VorlixException::~VorlixException() = default;

// The pointer refers to the exception's own string and is valid only while the exception exists.
const char* VorlixException::what() const noexcept { return m_message.c_str(); }

void VorlixException::logThrown(const char* className, const std::string& text)
{
    logWrite(std::string("EXCEPTION: ") + className + " thrown '" + text + "'", LogColour::Error,
             LogFlag::Default | LogFlag::Error);
}

// Going through the public base constructor would add a second line naming VorlixException. #Name
// turns the type's name into the logged text.
#define VORLIX_DEFINE_EXCEPTION(Name)                                          \
    Name::Name(const std::string& message) : VorlixException(NoLog{}, message) \
    {                                                                          \
        logThrown(#Name, message);                                             \
    }

VORLIX_DEFINE_EXCEPTION(ConnectionLostException)
VORLIX_DEFINE_EXCEPTION(ConnectionTimeoutException)
VORLIX_DEFINE_EXCEPTION(InvalidChecksumException)
VORLIX_DEFINE_EXCEPTION(VersionMismatchException)
VORLIX_DEFINE_EXCEPTION(ModDeveloperFlagMismatch)
VORLIX_DEFINE_EXCEPTION(UpgradeFailedException)
VORLIX_DEFINE_EXCEPTION(OpenSaveFailedException)
VORLIX_DEFINE_EXCEPTION(MissingUuidException)
VORLIX_DEFINE_EXCEPTION(BadUuidException)
VORLIX_DEFINE_EXCEPTION(InvalidShapeException)

DatabaseException::DatabaseException(const std::string& message, int resultCode, int extendedResultCode)
    : DatabaseException(message, resultCode, extendedResultCode, true)
{
}

DatabaseException::DatabaseException(const std::string& message, int resultCode, int extendedResultCode, bool logged)
    : VorlixException(NoLog{}, message),
      m_details("Error code: " + std::to_string(resultCode) + ". Extended: " + std::to_string(extendedResultCode)),
      m_resultCode(resultCode)
{
    // The initialiser list has already built m_details here: codes 5 and 261 log "Error code: 5.
    // Extended: 261".
    if (logged) logThrown("DatabaseException", m_details);
}
