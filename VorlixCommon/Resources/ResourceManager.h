#pragma once
// The process-wide owner of the renderer's shared resources: texture records by path, mesh
// resources by path and vertex flags, shader resources by name, and every GPU buffer the engine
// makes (with a pool of reusable dynamic buffers).
//
// Textures never block: loadTexture returns the record at once, showing the 4 x 4 default of
// its name's slot, and a background task produces the texels; update() (main thread, once a
// frame) creates the GL texture from them and sets the record ready. GL work stays on the main
// thread. Everything here is main-thread only unless said otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/Resources/MeshResource.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/TextureUtil.h"

namespace resource {
enum BufferBinding : std::uint32_t {
    BufferBinding_Constant = 0,
    BufferBinding_Vertex = 1,
    // 16-bit triangle-list indices into a sub-mesh's vertex stream.
    BufferBinding_Index = 2,
};
}

// One plain line on the logger (colour 7, the given channel flags, no severity).
void logResource(std::uint32_t flags, const std::string& text);

class ResourceManager {
public:
    // Whole seconds; the borrow pool's idea of now.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kBorrowExpirySeconds = 3;
    static constexpr std::uint32_t kBorrowGranularity = 128;

    // Stores itself in g_vorlixResourceManager. No GL work happens before loadDefaultTextures.
    explicit ResourceManager(std::int32_t textureQuality);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Background texture loads run on this task runner; none (the default when there is no
    // g_vorlixTaskManager) runs each load on the calling thread and still completes it in update.
    void setTaskManager(TaskManager* taskManager) { m_pTaskManager = taskManager; }
    // The borrow pool's clock; the default is the system clock in whole seconds.
    void setClock(Clock clock);

    // Once a frame: completes finished texture loads, deletes pooled buffers idle for
    // kBorrowExpirySeconds or more.
    virtual void update();
    // Waits for pending loads and deletes every texture, buffer, shader and mesh: the GL objects go
    // while the device still lives. The manager stays usable (tables empty).
    virtual void cleanup();
    virtual std::int32_t getTextureQuality() const { return m_iTextureQuality; }
    // A different quality reloads every texture record at it.
    virtual void setTextureQuality(std::int32_t quality);

    // The four 4 x 4 defaults of the texture slots; needs the device.
    void loadDefaultTextures();
    rend::GLTexture* getDefaultTexture(TextureSlot slot) const;

    // "" gives the empty record. A path already loaded gives its record whatever format it asked.
    TextureResource* loadTexture(const std::string& path, std::uint32_t format, std::uint32_t mipCount = 0);
    // Loaded at once; null for an empty list. Lists of the same paths in any order share a record.
    TextureResource* loadTextureArray(const std::vector<std::string>& paths, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t format);
    TextureResource* createSystemTexture(std::uint32_t width, std::uint32_t height, std::uint32_t arraySize,
                                         std::uint32_t kind, const std::string& name);
    void destroySystemTexture(TextureResource* texture);
    // RGBA8 square layers, one level, from caller memory laid out layer after layer (the caller
    // keeps the memory). Null for null pixels. The caller owns the record (destroySystemTexture).
    TextureResource* createTextureArrayFromMemory(const void* pixels, std::uint32_t size, std::uint32_t layers);
    // Reloads every record of the table at the current quality. Pending background loads finish
    // first, so a reload never races one.
    void reloadTextures();
    // Blocks until every background load has ended, then completes them all.
    void finishTextureLoads();
    std::size_t getPendingTextureLoads() const { return m_pendingLoads.size(); }
    std::size_t getTextureCount() const { return m_textures.size(); }
    TextureResource* getEmptyTexture() { return m_emptyTexture.get(); }

    // Loaded at once on first use; null (logged) when the mesh cannot be loaded.
    MeshResource* loadMesh(std::uint32_t vertexFlags, const std::string& path);
    // Writes the mesh's .mco into the folder without keeping the mesh.
    bool createMeshCache(std::uint32_t vertexFlags, const std::string& path, const std::string& cacheFolder);

    // The resource of the name, made when it is new (never a second one for a name).
    ShaderResource* addShader(const std::string& name);
    ShaderResource* addShaderWithPermutations(const ShaderEntryLists& entries, const std::vector<std::string>& defines,
                                              const std::string& name);
    ShaderResource* getShader(const std::string& name) const;
    // Every shader resource compiled again from its source, waiting until all are built.
    void reloadShaders();

    // A stride of 0 becomes the size. Binding types other than constant and vertex give a state
    // without a buffer.
    rend::PipelineState* createBuffer(const void* data, std::uint32_t size, std::uint32_t stride,
                                      std::uint32_t bindingType, const std::string& name, std::uint32_t usage);
    // States not made by createBuffer are left alone.
    void deleteBuffer(rend::PipelineState* state);
    // A pooled buffer of at least the size and the binding, else a new dynamic one of
    // (minimum / 128 + 1) * 128 bytes.
    rend::PipelineState* borrowBuffer(std::uint32_t minimumSize, std::uint32_t bindingType);
    void returnBuffer(rend::PipelineState* state);
    std::size_t getBufferCount() const { return m_buffers.size(); }
    std::size_t getPooledBufferCount() const { return m_borrowPool.size(); }

private:
    struct PendingLoad;
    struct BorrowedBuffer {
        rend::PipelineState* state = nullptr;
        std::int64_t returnTime = 0;
    };

    void startTextureLoad(TextureResource* record);
    void completeLoad(PendingLoad& load);
    void releaseEverything();

    std::int32_t m_iTextureQuality = 2;
    std::unordered_map<std::uint64_t, std::unique_ptr<TextureResource>> m_textures;
    std::unordered_map<std::uint64_t, std::unique_ptr<MeshResource>> m_meshes;
    std::unordered_map<std::uint64_t, std::unique_ptr<ShaderResource>> m_shaders;
    std::vector<rend::PipelineState*> m_buffers;
    std::vector<BorrowedBuffer> m_borrowPool;
    std::unique_ptr<TextureResource> m_emptyTexture;
    rend::TexturePtr m_defaultTextures[5];
    std::vector<std::unique_ptr<PendingLoad>> m_pendingLoads;
    TaskManager* m_pTaskManager = nullptr;
    Clock m_clock;
};

extern ResourceManager* g_vorlixResourceManager;
