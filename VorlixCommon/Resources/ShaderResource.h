#pragma once
// One shader file with every permutation registered on it. Registering starts the compilation;
// getPermutation never compiles, it only finds.
//
// A permutation's key is the wrapping sum of hashName64 over the vertex entry, the pixel entry
// and each define, so the order of the defines does not matter to a lookup. Two permutations
// whose sums meet stay two: a lookup also compares the entries and the define names.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rend {
class GLShader;
}

class ShaderResource;

struct ShaderDesc {
    std::string vertexEntry;
    std::string pixelEntry;
    std::vector<std::string> defines;
    ShaderResource* shaderResource = nullptr;
};

struct ShaderEntryLists {
    std::vector<std::string> vertexEntries;
    std::vector<std::string> pixelEntries;
};

class ShaderResource {
public:
    // Optional define lists longer than this cannot form their power set.
    static constexpr std::size_t kMaxOptionalDefines = 31;

    explicit ShaderResource(std::string name);
    ~ShaderResource();
    ShaderResource(const ShaderResource&) = delete;
    ShaderResource& operator=(const ShaderResource&) = delete;

    static std::uint64_t permutationKey(const std::string& vertexEntry, const std::string& pixelEntry,
                                        const std::vector<std::string>& defines);

    void addPermutation(const std::string& vertexEntry, const std::string& pixelEntry,
                        const std::vector<std::string>& defines);
    // Every vertex entry x every pixel entry x every subset of the optional defines (subset k
    // holds the defines whose bit is set in k, in list order).
    void addPermutations(const std::vector<std::string>& optionalDefines, const ShaderEntryLists& entries);
    // Compiles every permutation again from the source as it is now (the cache serves only what
    // did not change); until they are built, draws with them are skipped.
    void reload();
    // Null, with an error line, when the permutation was never registered.
    rend::GLShader* getPermutation(const ShaderDesc& description) const;

    const std::string& getName() const { return m_name; }
    const std::vector<std::string>& getKnownDefines() const { return m_knownDefines; }
    std::size_t getPermutationCount() const { return m_uPermutationCount; }
    // Every permutation in the order it was registered.
    const std::vector<const rend::GLShader*>& getPermutationsInOrder() const { return m_registrationOrder; }

private:
    std::string m_name;
    std::vector<std::string> m_knownDefines;
    // Keys are sums, so different permutations can share one (V1 + Y = V2 + X): each key holds
    // every permutation with that sum, told apart by their entries and defines.
    std::unordered_map<std::uint64_t, std::vector<std::unique_ptr<rend::GLShader>>> m_permutations;
    std::size_t m_uPermutationCount = 0;
    std::vector<const rend::GLShader*> m_registrationOrder;
};
