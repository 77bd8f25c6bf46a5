/*
 * Keeps lookup tables for textures, meshes and shaders keyed by a 64-bit name hash, plus a flat
 * list of the GPU buffers made by createBuffer. A texture request passes through loadTexture and
 * startTextureLoad to a job that fills texels, then through completeLoad, which creates the
 * texture and marks the record ready. Buffers given back with returnBuffer wait in a pool until
 * borrowBuffer hands them out again or update finds them too old. System textures and arrays made
 * from memory stay outside the tables and must be given back by their caller. The default textures
 * should be loaded before the first loadTexture, because each new record stores a pointer to one.
 */
#include "VorlixCommon/Resources/ResourceManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/GLDevice.h"

ResourceManager* g_vorlixResourceManager = nullptr;

void logResource(std::uint32_t flags, const std::string& text) { logWrite(text, LogColour::Plain, flags); }

// One background texture load: the task fills the texels, update() makes the texture.
struct ResourceManager::PendingLoad {
    // Not owned. The record sits behind a unique_ptr in m_textures, so growth of that table does
    // not move it, and releaseEverything drops the pending loads before the records.
    TextureResource* record = nullptr;
    TaskHandle handle;
    // Shared between this load and the job's closure, so the memory the job writes to lives as
    // long as either of them.
    std::shared_ptr<TextureResource::Texels> texels = std::make_shared<TextureResource::Texels>();
    std::shared_ptr<bool> loaded = std::make_shared<bool>(false);
};

namespace {

// The three arrays here run in parallel: entry i gives the file, the format it is loaded in and
// the slot it serves. A change to one needs the same change in the others.
const char* const kDefaultTextures[4] = {
    "$GAME_DATA/Textures/Default/default_dif.tga",
    "$GAME_DATA/Textures/Default/default_nor.tga",
    "$GAME_DATA/Textures/Default/default_asg.tga",
    "$GAME_DATA/Textures/Default/default_ao.tga",
};
const std::uint32_t kDefaultFormats[4] = {rend::BC3, rend::BC5, rend::BC3, rend::BC4};
const TextureSlot kDefaultSlots[4] = {TextureSlot::Diffuse, TextureSlot::Normal, TextureSlot::Asg,
                                      TextureSlot::AmbientOcclusion};

std::int64_t systemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string formatBufferLine(const char* verb, std::uint32_t size, std::uint32_t stride, const char* kind)
{
    // snprintf cuts the text to 160 bytes, which is why createBuffer appends the caller's name
    // afterwards instead of formatting it here.
    char line[160];
    std::snprintf(line, sizeof line, "%s buffer with { Size : %d Stride : %d } binding type : %s", verb,
                  static_cast<int>(size), static_cast<int>(stride), kind);
    return line;
}

}  // namespace

// The task manager is read from the global once, here. If the global is set later, this object
// does not notice, and setTaskManager has to be called.
ResourceManager::ResourceManager(std::int32_t textureQuality)
    : m_iTextureQuality(textureQuality), m_emptyTexture(std::make_unique<TextureResource>()),
      m_pTaskManager(g_vorlixTaskManager), m_clock(systemSeconds)
{
    countAllocation();
    g_vorlixResourceManager = this;
}

ResourceManager::~ResourceManager()
{
    // Runs while the global pointer still refers to this manager, so code reached during the
    // release can still find it.
    releaseEverything();
    m_emptyTexture.reset();
    // A manager constructed later has overwritten the global, and its pointer must survive the
    // destruction of this one.
    if (g_vorlixResourceManager == this)
        g_vorlixResourceManager = nullptr;
    countDeallocation();
}

// An empty function brings back the system clock. Storing it as it is would make m_clock() throw
// std::bad_function_call in update and returnBuffer.
void ResourceManager::setClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(systemSeconds); }

// Shared by cleanup and the destructor. The empty record is left in place, so after a cleanup
// loadTexture with an empty path still returns a valid record.
void ResourceManager::releaseEverything()
{
    // The results are thrown away, so it is enough that the running jobs have ended; completeLoad
    // is not called and no textures are made from them.
    for (auto& load : m_pendingLoads) {
        if (load->handle.isStarted())
            load->handle.m_task.wait();
    }
    m_pendingLoads.clear();
    m_meshes.clear();
    // The buffer list owns its states through raw pointers, so each is destroyed by hand. Borrowed
    // buffers are in this list too, including those still in use. The pool holds a second pointer
    // to the same states and is just cleared.
    for (rend::PipelineState* state : m_buffers)
        rend::PipelineState::destroy(state);
    m_buffers.clear();
    m_borrowPool.clear();
    m_textures.clear();
    m_shaders.clear();
    // The defaults go after the records, whose m_pFallback points at them without owning them.
    for (rend::TexturePtr& texture : m_defaultTextures)
        texture.reset();
}

void ResourceManager::cleanup() { releaseEverything(); }

void ResourceManager::setTextureQuality(std::int32_t quality)
{
    if (quality == m_iTextureQuality)
        return;
    // Stored before the reload, which reads it. Loads already in flight captured the old quality;
    // reloadTextures completes them first and then loads their records again at the new one.
    m_iTextureQuality = quality;
    reloadTextures();
}

void ResourceManager::loadDefaultTextures()
{
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<rend::GLTexture> loaded = TextureUtil::loadSmallTexture(kDefaultTextures[i], kDefaultFormats[i]);
        // A default that cannot be loaded leaves its slot as it was, and the remaining ones are
        // still tried.
        if (!loaded)
            continue;
        countAllocation();
        m_defaultTextures[static_cast<int>(kDefaultSlots[i])] = rend::TexturePtr(loaded.release());
    }
}

rend::GLTexture* ResourceManager::getDefaultTexture(TextureSlot slot) const
{
    // The rgb slot and names without a known suffix show the diffuse default.
    const auto index = static_cast<std::uint32_t>(slot);
    return index <= 3 ? m_defaultTextures[index].get() : m_defaultTextures[0].get();
}

// Returns without waiting for a background job. A repeated path gets the existing record even if
// its load failed, so asking again does not retry; reloadTextures does.
TextureResource* ResourceManager::loadTexture(const std::string& path, std::uint32_t format, std::uint32_t mipCount)
{
    if (path.empty())
        return m_emptyTexture.get();
    const std::uint64_t key = hashName64(path);
    auto found = m_textures.find(key);
    if (found != m_textures.end())
        return found->second.get();
    auto record = std::make_unique<TextureResource>();
    record->setFile(path, format, mipCount);
    record->m_name = path;
    // Copies the pointer held at this moment. A record made before loadDefaultTextures gets null
    // here and is not updated later.
    record->m_pFallback = getDefaultTexture(getTextureSlotFromName(path));
    // Marks the record as not ready until completeLoad or reloadTextures has a texture for it.
    record->setReady(false);
    TextureResource* result = record.get();
    m_textures.emplace(key, std::move(record));
    startTextureLoad(result);
    return result;
}

void ResourceManager::startTextureLoad(TextureResource* record)
{
    auto load = std::make_unique<PendingLoad>();
    load->record = record;
    // The task owns copies of everything it reads; the record is only touched in update().
    auto job = [path = record->m_files[0], format = record->m_uFormat, mipCount = record->m_uMipCount,
                quality = m_iTextureQuality, texels = load->texels, loaded = load->loaded]() {
        *loaded = TextureResource::loadTexels(path, TextureResource::kImageSize, TextureResource::kImageSize, format,
                                              mipCount, quality, false, *texels);
    };
    // Without a task manager the job runs right here and the handle stays unstarted. The load is
    // queued in both cases, so the texture is created by the same path in completeLoad.
    if (m_pTaskManager != nullptr)
        m_pTaskManager->startJob(load->handle, std::move(job));
    else
        job();
    m_pendingLoads.push_back(std::move(load));
}

// Turns the texels of one load into a texture. On any failure the record stays not ready and keeps
// its fallback; the caller removes the load from the list either way.
void ResourceManager::completeLoad(PendingLoad& load)
{
    if (load.handle.isStarted()) {
        // An exception from the wait is caught here, so one bad file is logged and does not stop
        // update or finishTextureLoads from handling the other loads.
        try {
            load.handle.wait();
        } catch (const std::exception& error) {
            LOG_ERROR_CH(LogFlag::Resource, "Texture load of '", load.record->m_name, "' failed: ", error.what());
            return;
        }
    }
    // Read after the wait, because the job writes this flag from its own thread.
    if (!*load.loaded)
        return;
    const TextureResource::Texels& texels = *load.texels;
    // Size, format and mip count come from the texels the loader produced, not from the values
    // requested in loadTexture.
    if (load.record->createFromData(texels.chain.width, texels.chain.height, texels.data.format,
                                    texels.chain.mipCount, texels.chain.data))
        load.record->setReady(true);
}

void ResourceManager::finishTextureLoads()
{
    for (auto& load : m_pendingLoads)
        completeLoad(*load);
    m_pendingLoads.clear();
}

void ResourceManager::update()
{
    // The index moves on only when nothing was erased; after an erase the next load has slid into
    // position i.
    for (std::size_t i = 0; i < m_pendingLoads.size();) {
        if (m_pendingLoads[i]->handle.isDone()) {
            completeLoad(*m_pendingLoads[i]);
            m_pendingLoads.erase(m_pendingLoads.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }

    const std::int64_t now = m_clock();
    // Collected first and deleted afterwards, because deleteBuffer erases from m_borrowPool and
    // would invalidate the loop over it. With the limit of 3, a buffer returned at second 10 is
    // kept at 12 and deleted at 13.
    std::vector<rend::PipelineState*> expired;
    for (const BorrowedBuffer& entry : m_borrowPool) {
        // A negative age (the clock went back) keeps the entry.
        if (now - entry.returnTime >= kBorrowExpirySeconds)
            expired.push_back(entry.state);
    }
    for (rend::PipelineState* state : expired)
        deleteBuffer(state);
}

void ResourceManager::reloadTextures()
{
    // A record whose background load is still running must not be loaded twice at once.
    finishTextureLoads();
    for (auto& [key, record] : m_textures) {
        // When a load fails, this loop does not touch the ready flag, and the other records are
        // still reloaded.
        if (record->load(m_iTextureQuality))
            record->setReady(true);
    }
}

TextureResource* ResourceManager::loadTextureArray(const std::vector<std::string>& paths, std::uint32_t width,
                                                   std::uint32_t height, std::uint32_t format)
{
    if (paths.empty()) {
        logResource(LogFlag::Resource,
                    "the call to load a texture array is empty, this is fine but will return nullptr - is this intended?");
        return nullptr;
    }
    // Adding the hashes makes the key independent of the order of the paths. Size and format are
    // not part of it, so a later call with the same paths gets the record built with the first
    // call's values.
    std::uint64_t key = 0;
    for (const std::string& path : paths)
        key += hashName64(path);
    auto found = m_textures.find(key);
    if (found != m_textures.end())
        return found->second.get();
    auto record = std::make_unique<TextureResource>();
    record->m_name = paths[0];
    record->loadArray(paths, width, height, format, 0, m_iTextureQuality, false);
    TextureResource* result = record.get();
    m_textures.emplace(key, std::move(record));
    return result;
}

TextureResource* ResourceManager::createSystemTexture(std::uint32_t width, std::uint32_t height, std::uint32_t arraySize,
                                                      std::uint32_t kind, const std::string& name)
{
    logResource(LogFlag::Resource, "Creating system texture '" + name + "'");
    // Not entered in m_textures: reloadTextures does not reach it and releaseEverything does not
    // free it. The caller holds it until destroySystemTexture.
    auto* record = new TextureResource();
    record->m_name = name;
    record->createSystem(width, height, kind, rend::RGBA8, arraySize);
    if (rend::GLTexture* current = record->getCurrentTexture())
        current->m_name = name;
    return record;
}

void ResourceManager::destroySystemTexture(TextureResource* texture)
{
    if (texture == nullptr)
        return;
    // The name is taken from the GL texture, which can be missing, so the log line falls back to
    // an empty name.
    rend::GLTexture* current = texture->getCurrentTexture();
    logResource(LogFlag::Resource, "Destroy system texture '" + (current != nullptr ? current->m_name : std::string()) + "'");
    delete texture;
}

TextureResource* ResourceManager::createTextureArrayFromMemory(const void* pixels, std::uint32_t size,
                                                               std::uint32_t layers)
{
    if (pixels == nullptr) {
        LOG_ERROR("the call to load a texture array is empty, this is fine but will return nullptr - is this intended?");
        return nullptr;
    }
    auto* record = new TextureResource();
    // This record has no source file, so its description is filled in by hand from the arguments.
    record->m_uWidth = size;
    record->m_uHeight = size;
    record->m_uFormat = rend::RGBA8;
    record->m_uMipCount = 1;
    record->m_bIsArray = true;
    record->createArrayFromData(pixels, layers, size, size, rend::RGBA8, 1, false);
    return record;
}

MeshResource* ResourceManager::loadMesh(std::uint32_t vertexFlags, const std::string& path)
{
    // The flags are part of the key because they decide the vertex layout. Flags 3 and 7 on
    // "a.msh" hash "a.msh3" and "a.msh7" and give two separate resources.
    const std::uint64_t key = hashName64(path + std::to_string(vertexFlags));
    auto found = m_meshes.find(key);
    if (found != m_meshes.end())
        return found->second.get();
    // Room for the 16 hex digits of a 64-bit key and the terminator.
    char keyText[24];
    std::snprintf(keyText, sizeof keyText, "%llx", static_cast<unsigned long long>(key));
    logResource(LogFlag::Resource, "Loading Mesh: '" + path + "' - " + keyText);
    auto mesh = std::make_unique<MeshResource>();
    if (!mesh->load(vertexFlags, path)) {
        LOG_ERROR_CH(LogFlag::Resource, "Failed to load Mesh: '", path, "'");
        // The failed mesh is not stored, so the next call for it tries the load again.
        return nullptr;
    }
    MeshResource* result = mesh.get();
    m_meshes.emplace(key, std::move(mesh));
    return result;
}

bool ResourceManager::createMeshCache(std::uint32_t vertexFlags, const std::string& path, const std::string& cacheFolder)
{
    if (!MeshResource::import(vertexFlags, path, cacheFolder)) {
        LOG_ERROR_CH(LogFlag::Resource, "Failed to create .mco for mesh file '", path, "'");
        return false;
    }
    return true;
}

ShaderResource* ResourceManager::addShader(const std::string& name)
{
    // operator[] inserts an empty slot for a new name, which is filled at once. Creating the
    // resource compiles nothing; that begins with addPermutation.
    auto& slot = m_shaders[hashName64(name)];
    if (!slot)
        slot = std::make_unique<ShaderResource>(name);
    return slot.get();
}

void ResourceManager::reloadShaders()
{
    // All rebuilds are started before the single wait below, rather than waiting after each
    // shader.
    for (auto& [key, shader] : m_shaders)
        shader->reload();
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
}

ShaderResource* ResourceManager::addShaderWithPermutations(const ShaderEntryLists& entries,
                                                           const std::vector<std::string>& defines,
                                                           const std::string& name)
{
    ShaderResource* shader = addShader(name);
    shader->addPermutations(defines, entries);
    return shader;
}

ShaderResource* ResourceManager::getShader(const std::string& name) const
{
    auto found = m_shaders.find(hashName64(name));
    return found != m_shaders.end() ? found->second.get() : nullptr;
}

rend::PipelineState* ResourceManager::createBuffer(const void* data, std::uint32_t size, std::uint32_t stride,
                                                   std::uint32_t bindingType, const std::string& name,
                                                   std::uint32_t usage)
{
    // Dynamic buffers, which include those made by borrowBuffer, are created without a log line.
    if (usage != rend::resource::BufferUsage_Dynamic) {
        const char* kind = bindingType == resource::BufferBinding_Vertex  ? "Vertex Buffer - "
                           : bindingType == resource::BufferBinding_Index ? "Index Buffer - "
                                                                          : "Constant Buffer - ";
        logResource(LogFlag::Buffer, formatBufferLine("Creating", size, stride, kind) + name + " ");
    }
    // Done after logging, so a buffer of 256 bytes passed with stride 0 is logged with stride 0
    // but stored with stride 256.
    if (stride == 0)
        stride = size;
    rend::PipelineState* state = rend::PipelineState::create();
    if (bindingType == resource::BufferBinding_Constant || bindingType == resource::BufferBinding_Vertex ||
        bindingType == resource::BufferBinding_Index) {
        state->m_buffer = std::make_unique<rend::GLBuffer>();
        countAllocation();
        // Without a current device the state still gets a GLBuffer object with its size, stride
        // and usage recorded below, but no device call is made for it.
        if (rend::GLDevice* device = rend::GLDevice::getCurrent())
            device->createBuffer(data, *state->m_buffer, {size, stride, usage});
        state->m_buffer->m_uSize = size;
        state->m_buffer->m_uStride = stride;
        state->m_buffer->m_uUsage = usage;
        state->m_uBinding = bindingType;
        // borrowBuffer compares the size and binding on the state itself, so they are kept here as
        // well as in the buffer.
        state->m_uSize = size;
        state->m_uStride = stride;
        if (bindingType == resource::BufferBinding_Constant)
            state->setName(name);
        else
            state->m_name = name;
    }
    m_buffers.push_back(state);
    return state;
}

void ResourceManager::deleteBuffer(rend::PipelineState* state)
{
    // Compares pointers without following them, so null or a state that was already deleted ends
    // here harmlessly.
    auto found = std::find(m_buffers.begin(), m_buffers.end(), state);
    if (found == m_buffers.end())
        return;
    logResource(LogFlag::Buffer, formatBufferLine("Deleting", state->m_uSize, state->m_uStride, "Constant Buffer"));
    m_buffers.erase(found);
    // A deleted buffer must never be handed out again from the pool.
    m_borrowPool.erase(std::remove_if(m_borrowPool.begin(), m_borrowPool.end(),
                                      [state](const BorrowedBuffer& entry) { return entry.state == state; }),
                       m_borrowPool.end());
    rend::PipelineState::destroy(state);
}

rend::PipelineState* ResourceManager::borrowBuffer(std::uint32_t minimumSize, std::uint32_t bindingType)
{
    // Takes the first entry that fits, not the smallest, so a small request can receive a much
    // larger buffer. The entry is removed by moving the last one into its place, as pool order has
    // no meaning.
    for (std::size_t i = 0; i < m_borrowPool.size(); ++i) {
        rend::PipelineState* state = m_borrowPool[i].state;
        if (state->m_uSize >= minimumSize && state->m_uBinding == bindingType) {
            m_borrowPool[i] = m_borrowPool.back();
            m_borrowPool.pop_back();
            return state;
        }
    }
    // Rounds up to a multiple of 128 and adds a full block to exact multiples: 100 gives 128, 128
    // gives 256, and 0 gives 128. The sum is done in 64 bits because minimums from 0xFFFFFF80
    // upward reach 2^32, which would wrap to 0 in 32 bits; they are refused below.
    const std::uint64_t size = (static_cast<std::uint64_t>(minimumSize) / kBorrowGranularity + 1) * kBorrowGranularity;
    if (size > 0xFFFFFFFFull) {
        LOG_ERROR_CH(LogFlag::Buffer, "Cannot borrow a buffer of ", minimumSize, " bytes");
        return nullptr;
    }
    // The new state joins m_buffers but not the pool, so it cannot expire while it is borrowed.
    // Its age starts counting in returnBuffer.
    return createBuffer(nullptr, static_cast<std::uint32_t>(size), 0, bindingType, "Borrowable buffer resource",
                        rend::resource::BufferUsage_Dynamic);
}

void ResourceManager::returnBuffer(rend::PipelineState* state)
{
    if (state == nullptr)
        return;
    m_borrowPool.push_back({state, m_clock()});
}
