#include "platform/store/LocalWorkshop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

namespace platform::store {

namespace fs = std::filesystem;

namespace {

std::atomic<LocalWorkshop*> g_pActiveWorkshop{nullptr};

constexpr PublishedFileId kFirstFileId = 1000001;
// Longest text kept from an item record: the store's own title and description widths.
constexpr std::size_t kMaxTitleBytes = 128;
constexpr std::size_t kMaxDescriptionBytes = 7999;
constexpr std::size_t kMaxTags = 32;
constexpr std::size_t kMaxTagBytes = 255;
constexpr std::uintmax_t kMaxRecordBytes = 256 * 1024;

std::string defaultRoot()
{
    if (const char* folder = std::getenv("VORLIX_WORKSHOP_FOLDER"); folder && *folder) return folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/vorlix-workshop";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/vorlix-workshop";
    return "vorlix-workshop";
}

bool readWholeFile(const fs::path& path, std::string& text, std::uintmax_t maxBytes)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) return false;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > maxBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// The record goes to a temporary file beside it that is renamed over the old one, so another
// program never reads half a record.
bool writeWholeFile(const fs::path& path, const std::string& text)
{
    fs::path temporary = path;
    temporary += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

std::string cut(std::string text, std::size_t bytes)
{
    if (text.size() > bytes) text.resize(bytes);
    return text;
}

std::string textMember(const Json::Value& object, const char* key, std::size_t bytes)
{
    const Json::Value& value = object[key];
    return value.isString() ? cut(value.asString(), bytes) : std::string();
}

std::uint64_t uintMember(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    return value.isUInt64() ? value.asUInt64() : 0;
}

std::uint64_t nowStamp()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

bool listWorkshopFiles(const std::string& folder, std::vector<std::pair<std::string, std::uint64_t>>& files,
                       std::uint64_t maxBytes, std::uint32_t maxFiles)
{
    files.clear();
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)) || error) return false;
    std::uint64_t total = 0;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, error), end;
    if (error) return false;
    for (; it != end; it.increment(error)) {
        if (error) return false;
        const fs::file_status status = it->symlink_status(error);
        if (error) return false;
        if (fs::is_symlink(status)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        const std::uint64_t size = it->file_size(error);
        if (error) return false;
        total += size;
        if (files.size() >= maxFiles || total > maxBytes) return false;
        files.emplace_back(fs::relative(it->path(), folder, error).generic_string(), size);
        if (error) return false;
    }
    std::sort(files.begin(), files.end());
    return true;
}

struct LocalWorkshop::Transfer {
    PublishedFileId id = 0;
    fs::path source;
    fs::path partial;
    std::vector<std::pair<std::string, std::uint64_t>> files;
    std::size_t index = 0;
    std::uint64_t offset = 0;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::uint64_t stamp = 0;
    bool started = false;
    int result = WorkshopResult::Ok;

    // Copies up to `budget` bytes; true when every file is copied or the copy failed.
    bool step(std::uint64_t budget)
    {
        started = true;
        std::error_code error;
        while (index < files.size() && budget > 0) {
            const auto& [name, size] = files[index];
            const fs::path target = partial / name;
            if (offset == 0) {
                fs::create_directories(target.parent_path(), error);
                if (error) return fail(WorkshopResult::DiskFull);
                std::ofstream create(target, std::ios::binary | std::ios::trunc);
                if (!create) return fail(WorkshopResult::DiskFull);
            }
            const std::uint64_t chunk = std::min(budget, size - offset);
            if (chunk > 0) {
                std::ifstream in(source / name, std::ios::binary);
                if (!in) return fail(WorkshopResult::FileNotFound);
                in.seekg(static_cast<std::streamoff>(offset));
                std::string bytes(static_cast<std::size_t>(chunk), '\0');
                in.read(bytes.data(), static_cast<std::streamsize>(chunk));
                if (static_cast<std::uint64_t>(in.gcount()) != chunk) return fail(WorkshopResult::DataCorruption);
                std::ofstream out(target, std::ios::binary | std::ios::app);
                out.write(bytes.data(), static_cast<std::streamsize>(chunk));
                if (!out) return fail(WorkshopResult::DiskFull);
            }
            offset += chunk;
            done += chunk;
            budget -= chunk;
            if (offset >= size) {
                ++index;
                offset = 0;
            }
        }
        return index >= files.size();
    }

    bool fail(int code)
    {
        result = code;
        return true;
    }
};

struct LocalWorkshop::Update {
    PublishedFileId id = 0;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> content;
    std::optional<std::string> preview;
    std::optional<std::vector<std::string>> tags;
    std::vector<std::string> removedKeys;
    std::vector<std::pair<std::string, std::string>> addedKeys;
    UpdateStatus status = UpdateStatus::Invalid;
    bool submitted = false;
    WorkshopCall call = 0;
    std::function<void(const WorkshopSubmitResult&)> done;
    std::unique_ptr<Transfer> transfer;
};

LocalWorkshop::LocalWorkshop(LocalWorkshopSettings settings) : m_settings(std::move(settings))
{
    m_root = m_settings.root.empty() ? defaultRoot() : m_settings.root;
    if (m_settings.bytesPerPump == 0) m_settings.bytesPerPump = 1;
}

LocalWorkshop::~LocalWorkshop()
{
    LocalWorkshop* self = this;
    g_pActiveWorkshop.compare_exchange_strong(self, nullptr);
}

bool LocalWorkshop::init()
{
    if (m_settings.userId == 0) return false;
    std::error_code error;
    fs::create_directories(fs::path(m_root) / "items", error);
    if (error) {
        log(1, "Workshop folder " + m_root + " cannot be created: " + error.message());
        return false;
    }
    const std::string user = userFolder(m_settings.userId);
    fs::create_directories(fs::path(user) / "subscribed", error);
    if (!error) fs::create_directories(fs::path(user) / "installed", error);
    if (error) {
        log(1, "Workshop folder " + user + " cannot be created: " + error.message());
        return false;
    }
    writeWholeFile(fs::path(user) / "name", cut(m_settings.userName, kMaxTitleBytes));
    g_pActiveWorkshop = this;
    return true;
}

LocalWorkshop* LocalWorkshop::get() { return g_pActiveWorkshop.load(); }

std::string LocalWorkshop::itemFolder(PublishedFileId id) const { return m_root + "/items/" + std::to_string(id); }

std::string LocalWorkshop::userFolder(WorkshopUserId user) const { return m_root + "/users/" + std::to_string(user); }

std::string LocalWorkshop::getPersonaName(WorkshopUserId user) const
{
    std::string name;
    if (user == 0 || !readWholeFile(fs::path(userFolder(user)) / "name", name, kMaxTitleBytes)) return {};
    return name;
}

void LocalWorkshop::setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
void LocalWorkshop::setLogHook(LogHook hook) { m_logHook = std::move(hook); }

void LocalWorkshop::log(int severity, const std::string& text) const
{
    if (m_logHook) m_logHook(severity, text);
}

bool LocalWorkshop::readItem(PublishedFileId id, WorkshopItemDetails& details) const
{
    details = {};
    details.fileId = id;
    details.result = WorkshopResult::FileNotFound;
    std::string text;
    if (id == 0 || !readWholeFile(fs::path(itemFolder(id)) / "item.json", text, kMaxRecordBytes)) return false;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) return false;
    details.appId = static_cast<std::uint32_t>(uintMember(root, "appId"));
    if (details.appId != m_settings.appId) return false;
    details.result = WorkshopResult::Ok;
    details.title = textMember(root, "title", kMaxTitleBytes);
    details.description = textMember(root, "description", kMaxDescriptionBytes);
    details.owner = uintMember(root, "owner");
    details.timeUpdated = uintMember(root, "timeUpdated");
    details.fileSize = uintMember(root, "fileSize");
    details.fileCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(uintMember(root, "fileCount"), UINT32_MAX));
    const Json::Value& tags = root["tags"];
    if (tags.isArray()) {
        for (const Json::Value& tag : tags) {
            if (tag.isString() && details.tags.size() < kMaxTags) details.tags.push_back(cut(tag.asString(), kMaxTagBytes));
        }
    }
    const Json::Value& pairs = root["keyValueTags"];
    if (pairs.isArray()) {
        for (const Json::Value& pair : pairs) {
            if (!pair.isObject() || details.keyValueTags.size() >= kMaxTags) continue;
            details.keyValueTags.emplace_back(textMember(pair, "key", kMaxTagBytes), textMember(pair, "value", kMaxTagBytes));
        }
    }
    return true;
}

bool LocalWorkshop::writeItem(const WorkshopItemDetails& details) const
{
    Json::Value root(Json::objectValue);
    root["appId"] = details.appId;
    root["title"] = details.title;
    root["description"] = details.description;
    root["owner"] = Json::UInt64(details.owner);
    root["state"] = details.timeUpdated == 0 ? "created" : "published";
    root["timeUpdated"] = Json::UInt64(details.timeUpdated);
    root["fileSize"] = Json::UInt64(details.fileSize);
    root["fileCount"] = details.fileCount;
    Json::Value tags(Json::arrayValue);
    for (const std::string& tag : details.tags) tags.append(tag);
    root["tags"] = tags;
    Json::Value pairs(Json::arrayValue);
    for (const auto& [key, value] : details.keyValueTags) {
        Json::Value pair(Json::objectValue);
        pair["key"] = key;
        pair["value"] = value;
        pairs.append(pair);
    }
    root["keyValueTags"] = pairs;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return writeWholeFile(fs::path(itemFolder(details.fileId)) / "item.json", Json::writeString(builder, root) + "\n");
}

std::uint64_t LocalWorkshop::installedStamp(PublishedFileId id) const
{
    std::string text;
    if (!readWholeFile(fs::path(userFolder(m_settings.userId)) / "installed" / (std::to_string(id) + ".stamp"), text, 64))
        return 0;
    return std::strtoull(text.c_str(), nullptr, 10);
}

std::vector<PublishedFileId> LocalWorkshop::getSubscribedItems() const
{
    std::vector<PublishedFileId> ids;
    std::error_code error;
    fs::directory_iterator it(fs::path(userFolder(m_settings.userId)) / "subscribed", error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        char* stop = nullptr;
        const unsigned long long id = std::strtoull(name.c_str(), &stop, 10);
        if (id != 0 && stop != nullptr && *stop == '\0' && std::to_string(id) == name) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::uint32_t LocalWorkshop::getNumSubscribedItems() const { return static_cast<std::uint32_t>(getSubscribedItems().size()); }

std::uint32_t LocalWorkshop::getItemState(PublishedFileId id) const
{
    if (id == 0) return 0;
    std::uint32_t state = 0;
    std::error_code error;
    const fs::path user(userFolder(m_settings.userId));
    if (fs::exists(user / "subscribed" / std::to_string(id), error)) state |= ItemState::Subscribed;
    for (const auto& transfer : m_downloads) {
        if (transfer->id == id) state |= transfer->started ? ItemState::Downloading : ItemState::DownloadPending;
    }
    if (fs::is_directory(fs::symlink_status(user / "installed" / std::to_string(id), error))) {
        state |= ItemState::Installed;
        WorkshopItemDetails details;
        if (readItem(id, details) && details.timeUpdated > installedStamp(id)) state |= ItemState::NeedsUpdate;
    }
    return state;
}

std::string LocalWorkshop::getItemInstallInfo(PublishedFileId id) const
{
    const fs::path folder = fs::path(userFolder(m_settings.userId)) / "installed" / std::to_string(id);
    std::error_code error;
    if (id == 0 || !fs::is_directory(fs::symlink_status(folder, error))) return {};
    return folder.generic_string();
}

bool LocalWorkshop::getItemDownloadInfo(PublishedFileId id, std::uint64_t& downloaded, std::uint64_t& total) const
{
    for (const auto& transfer : m_downloads) {
        if (transfer->id != id) continue;
        downloaded = transfer->done;
        total = transfer->total;
        return true;
    }
    return false;
}

void LocalWorkshop::post(std::function<void()> deliver) { m_pending.push_back({m_uPumps + 1, std::move(deliver)}); }

WorkshopCall LocalWorkshop::subscribeItem(PublishedFileId id)
{
    const WorkshopCall call = m_nextCall++;
    if (id == 0) return call;
    const fs::path marker = fs::path(userFolder(m_settings.userId)) / "subscribed" / std::to_string(id);
    std::ofstream(marker, std::ios::binary | std::ios::trunc);
    const std::uint32_t state = getItemState(id);
    if ((state & ItemState::Installed) == 0 || (state & ItemState::NeedsUpdate) != 0) downloadItem(id, false);
    post([this, id] {
        if (m_callbacks.itemSubscribed) m_callbacks.itemSubscribed(m_settings.appId, id);
    });
    return call;
}

WorkshopCall LocalWorkshop::unsubscribeItem(PublishedFileId id)
{
    const WorkshopCall call = m_nextCall++;
    std::error_code ignored;
    fs::remove(fs::path(userFolder(m_settings.userId)) / "subscribed" / std::to_string(id), ignored);
    post([this, id] {
        if (m_callbacks.itemUnsubscribed) m_callbacks.itemUnsubscribed(m_settings.appId, id);
    });
    return call;
}

bool LocalWorkshop::downloadItem(PublishedFileId id, bool highPriority)
{
    if (id == 0) return false;
    for (const auto& transfer : m_downloads) {
        if (transfer->id == id) return true;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->source = fs::path(itemFolder(id)) / "content";
    transfer->partial = fs::path(userFolder(m_settings.userId)) / "installed" / (std::to_string(id) + ".partial");
    WorkshopItemDetails details;
    if (!readItem(id, details) || details.timeUpdated == 0) {
        transfer->result = WorkshopResult::FileNotFound;
    } else if (!listWorkshopFiles(transfer->source.string(), transfer->files, m_settings.maxItemBytes, m_settings.maxItemFiles)) {
        transfer->result = WorkshopResult::LimitExceeded;
    }
    transfer->stamp = details.timeUpdated;
    for (const auto& file : transfer->files) transfer->total += file.second;
    if (highPriority) {
        m_downloads.push_front(std::move(transfer));
    } else {
        m_downloads.push_back(std::move(transfer));
    }
    return true;
}

bool LocalWorkshop::finishDownload(Transfer& transfer)
{
    const fs::path installed = fs::path(userFolder(m_settings.userId)) / "installed";
    const fs::path folder = installed / std::to_string(transfer.id);
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(transfer.partial, error);
    fs::rename(transfer.partial, folder, error);
    if (error) return false;
    return writeWholeFile(installed / (std::to_string(transfer.id) + ".stamp"), std::to_string(transfer.stamp));
}

void LocalWorkshop::stepTransfers()
{
    // One download at a time, as the store works through its queue.
    if (m_downloads.empty()) return;
    Transfer& transfer = *m_downloads.front();
    if (!transfer.started && transfer.result == WorkshopResult::Ok) {
        std::error_code ignored;
        fs::remove_all(transfer.partial, ignored);
    }
    const bool finished = transfer.result != WorkshopResult::Ok || transfer.step(m_settings.bytesPerPump);
    if (!finished) return;
    int result = transfer.result;
    if (result == WorkshopResult::Ok && !finishDownload(transfer)) result = WorkshopResult::DiskFull;
    if (result != WorkshopResult::Ok) {
        std::error_code ignored;
        fs::remove_all(transfer.partial, ignored);
    }
    const PublishedFileId id = transfer.id;
    m_downloads.pop_front();
    log(0, "Workshop download of " + std::to_string(id) + " ended with result " + std::to_string(result));
    post([this, id, result] {
        if (m_callbacks.itemDownloaded) m_callbacks.itemDownloaded(m_settings.appId, id, result);
        if (result == WorkshopResult::Ok && m_callbacks.itemInstalled) m_callbacks.itemInstalled(m_settings.appId, id);
    });
}

WorkshopCall LocalWorkshop::queryItemDetails(std::vector<PublishedFileId> ids, std::function<void(const WorkshopQueryResult&)> done)
{
    const WorkshopCall call = m_nextCall++;
    int failure = 0;
    if (m_iFailQueries > 0) {
        --m_iFailQueries;
        failure = m_iFailResult;
    }
    // The records are read when the answer is delivered, as the store answers from its state then.
    post([this, call, ids = std::move(ids), failure, done = std::move(done)] {
        WorkshopQueryResult answer;
        answer.call = call;
        answer.result = failure != 0 ? failure : WorkshopResult::Ok;
        if (failure == 0) {
            for (PublishedFileId id : ids) {
                WorkshopItemDetails details;
                readItem(id, details);
                answer.items.push_back(std::move(details));
            }
        }
        if (done) done(answer);
    });
    return call;
}

void LocalWorkshop::failNextQueries(int count, int result)
{
    m_iFailQueries = count;
    m_iFailResult = result;
}

WorkshopCall LocalWorkshop::createItem(std::uint32_t appId, std::function<void(const WorkshopCreateResult&)> done)
{
    const WorkshopCall call = m_nextCall++;
    WorkshopCreateResult answer;
    answer.call = call;
    answer.result = WorkshopResult::Fail;
    answer.needsLegalAgreement = m_settings.needsLegalAgreement;
    if (appId != m_settings.appId) {
        answer.result = WorkshopResult::InvalidParam;
    } else {
        PublishedFileId next = kFirstFileId;
        std::error_code error;
        fs::directory_iterator it(fs::path(m_root) / "items", error), end;
        for (; !error && it != end; it.increment(error)) {
            const unsigned long long id = std::strtoull(it->path().filename().c_str(), nullptr, 10);
            if (id >= next) next = id + 1;
        }
        // A folder made with create_directory is the claim: two programs never get one id.
        for (int attempt = 0; attempt < 1000; ++attempt, ++next) {
            if (!fs::create_directory(itemFolder(next), error) || error) continue;
            WorkshopItemDetails details;
            details.fileId = next;
            details.appId = appId;
            details.owner = m_settings.userId;
            if (writeItem(details)) {
                answer.result = WorkshopResult::Ok;
                answer.fileId = next;
            }
            break;
        }
    }
    post([answer, done = std::move(done)] {
        if (done) done(answer);
    });
    return call;
}

UpdateHandle LocalWorkshop::startItemUpdate(std::uint32_t appId, PublishedFileId id)
{
    WorkshopItemDetails details;
    if (appId != m_settings.appId || !readItem(id, details)) return 0;
    const UpdateHandle handle = m_nextCall++;
    auto update = std::make_unique<Update>();
    update->id = id;
    m_updates.emplace(handle, std::move(update));
    return handle;
}

#define VORLIX_OPEN_UPDATE(handle)                                           \
    auto found = m_updates.find(handle);                                     \
    if (found == m_updates.end() || found->second->submitted) return false; \
    Update& update = *found->second

bool LocalWorkshop::setItemTitle(UpdateHandle handle, const std::string& title)
{
    VORLIX_OPEN_UPDATE(handle);
    update.title = cut(title, kMaxTitleBytes);
    return true;
}

bool LocalWorkshop::setItemDescription(UpdateHandle handle, const std::string& description)
{
    VORLIX_OPEN_UPDATE(handle);
    update.description = cut(description, kMaxDescriptionBytes);
    return true;
}

bool LocalWorkshop::setItemContent(UpdateHandle handle, const std::string& folder)
{
    VORLIX_OPEN_UPDATE(handle);
    update.content = folder;
    return true;
}

bool LocalWorkshop::setItemPreview(UpdateHandle handle, const std::string& imagePath)
{
    VORLIX_OPEN_UPDATE(handle);
    update.preview = imagePath;
    return true;
}

bool LocalWorkshop::setItemTags(UpdateHandle handle, const std::vector<std::string>& tags)
{
    VORLIX_OPEN_UPDATE(handle);
    std::vector<std::string> kept;
    for (const std::string& tag : tags) {
        if (kept.size() < kMaxTags) kept.push_back(cut(tag, kMaxTagBytes));
    }
    update.tags = std::move(kept);
    return true;
}

bool LocalWorkshop::removeItemKeyValueTags(UpdateHandle handle, const std::string& key)
{
    VORLIX_OPEN_UPDATE(handle);
    update.removedKeys.push_back(key);
    return true;
}

bool LocalWorkshop::addItemKeyValueTag(UpdateHandle handle, const std::string& key, const std::string& value)
{
    VORLIX_OPEN_UPDATE(handle);
    if (update.addedKeys.size() >= kMaxTags) return false;
    update.addedKeys.emplace_back(cut(key, kMaxTagBytes), cut(value, kMaxTagBytes));
    return true;
}

#undef VORLIX_OPEN_UPDATE

WorkshopCall LocalWorkshop::submitItemUpdate(UpdateHandle handle, const std::string& changeNote,
                                             std::function<void(const WorkshopSubmitResult&)> done)
{
    (void)changeNote;
    const WorkshopCall call = m_nextCall++;
    auto found = m_updates.find(handle);
    if (found == m_updates.end() || found->second->submitted) {
        post([call, done = std::move(done)] {
            if (done) done({call, WorkshopResult::InvalidParam, 0, false});
        });
        return call;
    }
    Update& update = *found->second;
    update.submitted = true;
    update.call = call;
    update.done = std::move(done);
    update.status = UpdateStatus::PreparingConfig;
    return call;
}

UpdateStatus LocalWorkshop::getItemUpdateProgress(UpdateHandle handle, std::uint64_t& processed, std::uint64_t& total) const
{
    processed = 0;
    total = 0;
    auto found = m_updates.find(handle);
    if (found == m_updates.end()) return UpdateStatus::Invalid;
    const Update& update = *found->second;
    if (update.transfer) {
        processed = update.transfer->done;
        total = update.transfer->total;
    }
    return update.status;
}

int LocalWorkshop::commitUpdate(Update& update)
{
    WorkshopItemDetails details;
    if (!readItem(update.id, details)) return WorkshopResult::FileNotFound;
    if (details.owner != m_settings.userId) return WorkshopResult::AccessDenied;
    std::error_code error;
    const fs::path folder = itemFolder(update.id);
    if (update.transfer) {
        const fs::path content = folder / "content";
        const fs::path old = folder / "content.old";
        fs::remove_all(old, error);
        fs::create_directories(update.transfer->partial, error);
        if (fs::exists(content, error)) fs::rename(content, old, error);
        fs::rename(update.transfer->partial, content, error);
        if (error) return WorkshopResult::DiskFull;
        fs::remove_all(old, error);
        details.fileSize = update.transfer->total;
        details.fileCount = static_cast<std::uint32_t>(update.transfer->files.size());
    }
    if (update.preview && !update.preview->empty()) {
        fs::copy_file(*update.preview, folder / "preview.png", fs::copy_options::overwrite_existing, error);
        if (error) return WorkshopResult::FileNotFound;
    }
    if (update.title) details.title = *update.title;
    if (update.description) details.description = *update.description;
    if (update.tags) details.tags = *update.tags;
    for (const std::string& key : update.removedKeys) {
        std::erase_if(details.keyValueTags, [&](const auto& pair) { return pair.first == key; });
    }
    for (const auto& pair : update.addedKeys) details.keyValueTags.push_back(pair);
    details.timeUpdated = std::max(details.timeUpdated + 1, nowStamp());
    return writeItem(details) ? WorkshopResult::Ok : WorkshopResult::DiskFull;
}

void LocalWorkshop::stepUpdates()
{
    for (auto it = m_updates.begin(); it != m_updates.end();) {
        Update& update = *it->second;
        if (!update.submitted) {
            ++it;
            continue;
        }
        int result = 0;
        switch (update.status) {
        case UpdateStatus::PreparingConfig: {
            WorkshopItemDetails details;
            if (!readItem(update.id, details)) {
                result = WorkshopResult::FileNotFound;
            } else if (details.owner != m_settings.userId) {
                result = WorkshopResult::AccessDenied;
            } else {
                update.status = UpdateStatus::PreparingContent;
            }
            break;
        }
        case UpdateStatus::PreparingContent:
            if (update.content) {
                update.transfer = std::make_unique<Transfer>();
                update.transfer->id = update.id;
                update.transfer->source = *update.content;
                update.transfer->partial = fs::path(itemFolder(update.id)) / ("content.partial" + std::to_string(it->first));
                std::error_code ignored;
                fs::remove_all(update.transfer->partial, ignored);
                if (!listWorkshopFiles(*update.content, update.transfer->files, m_settings.maxItemBytes, m_settings.maxItemFiles)) {
                    result = fs::is_directory(*update.content, ignored) ? WorkshopResult::LimitExceeded : WorkshopResult::FileNotFound;
                    break;
                }
                for (const auto& file : update.transfer->files) update.transfer->total += file.second;
            }
            update.status = UpdateStatus::UploadingContent;
            break;
        case UpdateStatus::UploadingContent:
            if (update.transfer && !update.transfer->step(m_settings.bytesPerPump)) break;
            if (update.transfer && update.transfer->result != WorkshopResult::Ok) {
                result = update.transfer->result;
                break;
            }
            update.status = UpdateStatus::UploadingPreview;
            break;
        case UpdateStatus::UploadingPreview:
            update.status = UpdateStatus::CommittingChanges;
            break;
        case UpdateStatus::CommittingChanges:
            result = commitUpdate(update);
            break;
        case UpdateStatus::Invalid:
            result = WorkshopResult::Fail;
            break;
        }
        if (result == 0) {
            ++it;
            continue;
        }
        if (update.transfer) {
            std::error_code ignored;
            fs::remove_all(update.transfer->partial, ignored);
        }
        WorkshopSubmitResult answer{update.call, result, update.id, m_settings.needsLegalAgreement};
        log(0, "Workshop update of " + std::to_string(update.id) + " ended with result " + std::to_string(result));
        auto done = std::move(update.done);
        it = m_updates.erase(it);
        if (done) done(answer);
    }
}

bool LocalWorkshop::deleteItem(PublishedFileId id)
{
    WorkshopItemDetails details;
    if (!readItem(id, details) || details.owner != m_settings.userId) return false;
    std::error_code error;
    fs::remove_all(itemFolder(id), error);
    if (error) return false;
    post([this, id] {
        if (m_callbacks.itemDeleted) m_callbacks.itemDeleted(m_settings.appId, id);
    });
    return true;
}

void LocalWorkshop::activateOverlayToWebPage(const std::string& url)
{
    m_overlayPages.push_back(url);
    log(0, "Overlay web page: " + url);
}

void LocalWorkshop::runCallbacks()
{
    ++m_uPumps;
    stepTransfers();
    stepUpdates();
    // Answers posted while delivering wait for the next pump.
    while (!m_pending.empty() && m_pending.front().readyAtPump <= m_uPumps) {
        PendingCall next = std::move(m_pending.front());
        m_pending.pop_front();
        next.deliver();
    }
}

}  // namespace platform::store
