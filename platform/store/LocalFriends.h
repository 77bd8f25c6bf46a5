#pragma once
// The other store users of this machine as the local user's friends. Every running program
// publishes its user's name and rich presence in "<user id>.presence" in a shared folder (the
// peer link's, which only this login can read), and reads the other users' files as its friends
// and their presence. The user's choice to join a friend's game, which the platform's overlay
// would deliver, arrives as a file "<own id>.join" holding the friend's id; it is taken once and
// handed to the platform as the local user's own join request, which then passes the platform's
// usual checks.
//
//   LocalFriends friends(PeerLink::defaultFolder());
//   friends.exchange(store);   // a few times a second, before store.runCallbacks()
#include <map>
#include <set>
#include <string>

#include "platform/store/OwnFolder.h"
#include "platform/store/StorePlatform.h"

namespace platform::store {

class LocalFriends {
public:
    // Files larger than this, and lines beyond the count, are not read.
    static constexpr std::size_t kMaxFileBytes = 8192;
    static constexpr std::size_t kMaxKeys = 32;
    // The folder's change notices name the presence files to read again: an exchange reads at most
    // kMaxReadsPerExchange of them (the rest wait for the next), and no more than kMaxFriends
    // users are kept as friends. The folder is listed only at the start and when the system
    // dropped notices (or, without notices, once all listed files were read).
    static constexpr std::size_t kMaxReadsPerExchange = 64;
    static constexpr std::size_t kMaxFriends = 256;
    static constexpr std::size_t kMaxWaitingReads = 4096;

    explicit LocalFriends(std::string folder);
    // Takes the local user's presence file away: the user is gone.
    ~LocalFriends();
    LocalFriends(const LocalFriends&) = delete;
    LocalFriends& operator=(const LocalFriends&) = delete;

    // Publishes the local user's presence when it changed, takes in the others' and hands on a
    // waiting join choice.
    void exchange(StorePlatform& store);

    static std::string presenceFileName(UserId user) { return std::to_string(user) + ".presence"; }
    static std::string joinFileName(UserId user) { return std::to_string(user) + ".join"; }

private:
    void publish(const StorePlatform& store);
    void readFriends(StorePlatform& store);
    // Takes the file in as the friend's presence; the friend goes when it holds none.
    void readFriend(StorePlatform& store, UserId id, const std::string& file);
    // The user of "<id>.presence" other than the local one; 0 for any other name.
    UserId userOfFile(const std::string& name) const;
    void listFolder(StorePlatform& store);
    void takeJoinChoice(StorePlatform& store);

    std::string m_folder;
    OwnFolder m_dir;
    UserId m_self = 0;
    std::string m_published;
    bool m_bPublishedOnce = false;
    std::map<UserId, std::map<std::string, std::string>> m_known;
    // Presence files to read, and whether the folder must be listed first.
    std::set<UserId> m_toRead;
    bool m_bList = true;
};

}  // namespace platform::store
