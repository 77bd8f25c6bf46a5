#pragma once
// The two ends of a session that the server announces, shown under their own error kinds.
#include "VorlixCommon/Framework/Exceptions.h"

class ServerShutdownException : public VorlixException {
public:
    explicit ServerShutdownException(const std::string& message);
};

class KickedFromServerException : public VorlixException {
public:
    explicit KickedFromServerException(const std::string& message);
};
