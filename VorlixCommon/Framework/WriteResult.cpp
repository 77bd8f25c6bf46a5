/*
 * Builds write outcomes and words their reasons for the user. An empty reason is what marks
 * success, so failures pass through one function that never stores an empty one.
 */
#include "VorlixCommon/Framework/WriteResult.h"

#include <cctype>
#include <cerrno>
#include <cstring>

WriteResult WriteResult::failure(std::string path, std::string reason)
{
    WriteResult result;
    result.m_path = std::move(path);
    result.m_reason = reason.empty() ? "the file could not be written" : std::move(reason);
    return result;
}

WriteResult WriteResult::systemFailure(std::string path, int error)
{
    return failure(std::move(path), writeFailureReason(error));
}

std::string WriteResult::sentence() const
{
    if (m_reason.empty()) return {};
    std::string text = m_reason;
    // The cast matters because toupper is undefined for negative char values; "the disk is full"
    // becomes "The disk is full."
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (text.back() != '.') text += '.';
    return text;
}

std::string writeFailureReason(int error)
{
    switch (error) {
    case 0: return "the file could not be written";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EROFS: return "the folder is read-only";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "the folder does not exist";
    default: return std::strerror(error);
    }
}

// Worded as a doubt about lasting, not as a failed write, because writeStringToFile asks for it
// only after the rename succeeded.
std::string folderSyncFailureReason(int error)
{
    return std::string("the disk reported an error when asked to keep it (") + std::strerror(error) +
           "), so it may not last a power cut";
}
