// The store stand-in's folder is this login's own. A folder another login made first, or one that
// is a link, is refused with a text naming it and its owner, and nothing is written in it; links
// planted under the names the peer link and the friends' presence write are never written
// through; files another login owns are never read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/store/LocalFriends.h"
#include "platform/store/PeerLink.h"
#include "support/TestSupport.h"

using namespace platform::store;

namespace {

namespace fs = std::filesystem;

// Each case plants something at the folder's path, opens a PeerLink there and then runs one
// LocalFriends exchange on the same path. The outcome is judged from the link's error text, from a
// victim file beside the folder that must keep its text, and from lstat on the files written. The
// second test lets both classes accept files first, changes only the files' owner, and asks again.
constexpr UserId kSelf = 41;
// chown takes a bare number, so no account with this id needs to exist. The first case's error
// text repeats the number.
constexpr uid_t kOtherLogin = 12345;

// Gives an empty string when the file cannot be opened.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

StoreSettings settingsOf(UserId id)
{
    StoreSettings settings;
    settings.userId = id;
    settings.userName = "Ann";
    return settings;
}

const char* noVariables(const char*) { return nullptr; }

TEST(OwnFolder, TheStandInsFolderAndFilesAreThisLoginsOwn)
{
    struct Case {
        const char* what;
        bool needsRoot;  // to make a file of another login
        std::function<void(const fs::path& folder, const fs::path& victim)> plant;
        bool opens;
        // Set only where the folder itself is refused, and then no presence may appear in it. Null
        // with opens false, as for the lock, means the link fails but the folder is not at fault.
        const char* errorSays;
    };
    const std::string pid = std::to_string(::getpid());
    const std::string self = std::to_string(kSelf);
    const std::vector<Case> cases = {
        {"another login made the folder first", true,
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             // The third case has the same open mode under this login and does open, so the owner
             // makes the difference here.
             fs::permissions(folder, fs::perms::all);
             ASSERT_EQ(::chown(folder.c_str(), kOtherLogin, kOtherLogin), 0);
         },
         false, "belongs to user 12345"},
        {"the folder is a link", false,
         [](const fs::path& folder, const fs::path& victim) {
             fs::create_directory(victim.parent_path() / "elsewhere");
             fs::create_directory_symlink(victim.parent_path() / "elsewhere", folder);
         },
         false, "a link"},
        {"the folder is open to everyone", false,
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::all);
         },
         true, nullptr},
        {"links are planted under every name the port and the presence are written to", false,
         [&](const fs::path& folder, const fs::path& victim) {
             fs::create_directory(folder);
             // The temporary names may carry the process id, so those are planted too. All the
             // links lead to one victim, and a write through any of them changes the text compared
             // later.
             for (const std::string& name : {self + ".port", self + ".port.tmp", self + ".port.tmp" + pid, self + ".presence",
                                             self + ".presence.new", self + ".presence.tmp" + pid})
                 fs::create_symlink(victim, folder / name);
         },
         true, nullptr},
        {"a link is planted as the lock", false,
         [&](const fs::path& folder, const fs::path& victim) {
             fs::create_directory(folder);
             fs::create_symlink(victim, folder / (self + ".lock"));
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a file to another user needs root; without it only this case is left out.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        testsupport::TempFolder root;
        const fs::path folder = fs::path(root.path()) / "p2p";
        const fs::path victim = fs::path(root.path()) / "victim";
        std::ofstream(victim) << "the user's own file\n";
        c.plant(folder, victim);
        PeerLink link(kSelf, folder.string());
        const bool opened = link.open();
        EXPECT_EQ(opened, c.opens) << link.openError();
        if (c.errorSays != nullptr) {
            EXPECT_NE(link.openError().find(folder.string()), std::string::npos) << link.openError();
            EXPECT_NE(link.openError().find(c.errorSays), std::string::npos) << link.openError();
        }
        StorePlatform store(settingsOf(kSelf), noVariables);
        store.setRichPresence("passphrase", "k3y");
        LocalFriends friends(folder.string());
        // Runs even when the link was refused, so LocalFriends has to turn the folder down by
        // itself.
        friends.exchange(store);
        EXPECT_EQ(contents(victim), "the user's own file\n");
        const fs::path presence = folder / LocalFriends::presenceFileName(kSelf);
        struct stat status {};
        if (c.errorSays != nullptr) {
            // lstat leaves only the last part of a path unfollowed. Where the folder is a link,
            // this therefore looks inside the folder it leads to.
            EXPECT_NE(::lstat(presence.c_str(), &status), 0) << "the presence was written in a folder that was refused";
            continue;
        }
        if (!opened)
            continue;
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        // The mask includes the setuid, setgid and sticky bits, so the mode must be exactly 0700,
        // also where it was 0777 before.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        for (const fs::path& file : {folder / (self + ".port"), presence}) {
            ASSERT_EQ(::lstat(file.c_str(), &status), 0) << file;
            // A planted link still in place would show as a link here, so it must have been
            // replaced by a real file.
            EXPECT_TRUE(S_ISREG(status.st_mode)) << file;
            EXPECT_EQ(status.st_mode & 0777, 0600u) << file;
        }
        // Shows that the presence was really written; otherwise an untouched victim would prove
        // little.
        EXPECT_NE(contents(presence).find("k3y"), std::string::npos);
    }
}

// A port or presence file another login owns is not taken for a user's.
TEST(OwnFolder, FilesAnotherLoginOwnsAreNotRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of another login needs root";
    testsupport::TempFolder folder;
    PeerLink self(kSelf, folder.path()), other(7, folder.path());
    ASSERT_TRUE(self.open());
    ASSERT_TRUE(other.open());
    StorePlatform store(settingsOf(kSelf), noVariables);
    LocalFriends friends(folder.path());
    // User 9 has no link, only this file, so being a friend rests on the presence file alone.
    std::ofstream(folder / "9.presence") << "name\tMallory\n";
    friends.exchange(store);
    ASSERT_TRUE(self.isReachable(7));
    ASSERT_TRUE(store.isFriend(9));
    // Both files were accepted just before and only their owner changes. Root can still read them,
    // so a refusal cannot come from file permissions.
    ASSERT_EQ(::chown((folder / "7.port").c_str(), kOtherLogin, kOtherLogin), 0);
    ASSERT_EQ(::chown((folder / "9.presence").c_str(), kOtherLogin, kOtherLogin), 0);
    friends.exchange(store);
    EXPECT_FALSE(self.isReachable(7));
    EXPECT_FALSE(store.isFriend(9));
}

}  // namespace
