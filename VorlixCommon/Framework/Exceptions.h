#pragma once
// Exceptions that end a session or a loading step. Every constructor logs its line at once, so a
// raised exception leaves a trace in the log whether or not somebody catches it.
#include <exception>
#include <string>

class VorlixException : public std::exception {
public:
    explicit VorlixException(const std::string& message);
    ~VorlixException() override;
    const char* what() const noexcept override;

protected:
    struct NoLog {};
    // For subclasses, which log under their own class name.
    VorlixException(NoLog, const std::string& message) : m_message(message) {}
    // "EXCEPTION: " + class name + " thrown '" + text + "'", error colour and severity.
    static void logThrown(const char* className, const std::string& text);

private:
    std::string m_message;
};

#define VORLIX_DECLARE_EXCEPTION(Name)               \
    class Name : public VorlixException {            \
    public:                                          \
        explicit Name(const std::string& message);   \
    };

VORLIX_DECLARE_EXCEPTION(ConnectionLostException)
VORLIX_DECLARE_EXCEPTION(ConnectionTimeoutException)
VORLIX_DECLARE_EXCEPTION(InvalidChecksumException)
VORLIX_DECLARE_EXCEPTION(VersionMismatchException)
VORLIX_DECLARE_EXCEPTION(ModDeveloperFlagMismatch)
VORLIX_DECLARE_EXCEPTION(UpgradeFailedException)
VORLIX_DECLARE_EXCEPTION(OpenSaveFailedException)
VORLIX_DECLARE_EXCEPTION(MissingUuidException)
VORLIX_DECLARE_EXCEPTION(BadUuidException)
VORLIX_DECLARE_EXCEPTION(InvalidShapeException)

#undef VORLIX_DECLARE_EXCEPTION

// Carries the database's result codes; the log line shows them instead of the message, while
// what() still returns the message.
class DatabaseException : public VorlixException {
public:
    DatabaseException(const std::string& message, int resultCode, int extendedResultCode);
    // Without the log line when not logged: one more failure of a fault the log holds already.
    DatabaseException(const std::string& message, int resultCode, int extendedResultCode, bool logged);
    // "Error code: " + result code + ". Extended: " + extended result code.
    const std::string& getDetails() const { return m_details; }
    int getResultCode() const { return m_resultCode; }

private:
    std::string m_details;
    int m_resultCode = 0;
};
