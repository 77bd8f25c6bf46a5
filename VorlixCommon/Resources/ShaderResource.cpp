/*
 * Registers and finds the compiled variants of one shader, each identified by a vertex entry, a
 * pixel entry and a set of defines. addPermutations expands lists into single addPermutation
 * calls, which compute a key, skip what is already registered and start the compilation.
 * getPermutation builds the same key and then compares the real names, since one key can hold
 * several shaders. The map owns the shaders, while the registration list holds plain pointers to
 * them.
 */
#include "VorlixCommon/Resources/ShaderResource.h"

#include <algorithm>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/GLShader.h"

namespace {

// The same entries and the same define names, in any order.
bool samePermutation(const rend::GLShader& shader, const std::string& vertexEntry, const std::string& pixelEntry,
                     const std::vector<std::string>& defines)
{
    // The cheap checks come first, so the lists are copied and sorted only when the entries and
    // the number of defines agree.
    if (shader.m_entries[0] != vertexEntry || shader.m_entries[1] != pixelEntry ||
        shader.m_defines.size() != defines.size())
        return false;
    // Copies are sorted so that the shader keeps its own order. {A, B} matches {B, A}, but {A, A}
    // does not match {A, B}, because repeats count.
    std::vector<std::string> mine = shader.m_defines;
    std::vector<std::string> theirs = defines;
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    return mine == theirs;
}

}  // namespace

ShaderResource::ShaderResource(std::string name) : m_name(std::move(name)) {}

ShaderResource::~ShaderResource()
{
    for (auto& [key, shaders] : m_permutations) {
        for (auto& shader : shaders) {
            // Each shader is destroyed before it is counted, one count for each countAllocation in
            // addPermutation.
            shader.reset();
            countDeallocation();
        }
    }
}

std::uint64_t ShaderResource::permutationKey(const std::string& vertexEntry, const std::string& pixelEntry,
                                             const std::vector<std::string>& defines)
{
    // With no defines the sum stays 0 and the key is just the two entry hashes. getPermutation
    // computes the key with its own copy of this formula, so both must change together.
    std::uint64_t sum = 0;
    for (const std::string& define : defines)
        sum += hashName64(define);
    return hashName64(vertexEntry) + hashName64(pixelEntry) + sum;
}

void ShaderResource::addPermutation(const std::string& vertexEntry, const std::string& pixelEntry,
                                    const std::vector<std::string>& defines)
{
    // Gathers each define name once across the whole resource. getPermutation uses this list to
    // reject a request without searching the map.
    for (const std::string& define : defines) {
        if (std::find(m_knownDefines.begin(), m_knownDefines.end(), define) == m_knownDefines.end())
            m_knownDefines.push_back(define);
    }
    const std::uint64_t key = permutationKey(vertexEntry, pixelEntry, defines);
    std::vector<std::unique_ptr<rend::GLShader>>& shaders = m_permutations[key];
    for (const auto& shader : shaders) {
        // Registering the same combination again changes nothing: no second compilation, and the
        // count and order stay as they are.
        if (samePermutation(*shader, vertexEntry, pixelEntry, defines))
            return;
    }
    auto shader = std::make_unique<rend::GLShader>();
    countAllocation();
    shader->create(m_name, vertexEntry, pixelEntry, defines);
    // The pointer stays valid after the move below and when the vector grows, because the shader
    // object itself does not change address.
    m_registrationOrder.push_back(shader.get());
    shaders.push_back(std::move(shader));
    ++m_uPermutationCount;
}

// Rebuilds the existing shader objects in place, so pointers obtained from getPermutation or the
// registration list remain valid.
void ShaderResource::reload()
{
    for (auto& [key, shaders] : m_permutations) {
        for (auto& shader : shaders)
            shader->rebuild();
    }
}

void ShaderResource::addPermutations(const std::vector<std::string>& optionalDefines, const ShaderEntryLists& entries)
{
    if (entries.vertexEntries.empty())
        return;
    // The subsets are counted in a 32-bit mask. 31 defines give 1u << 31, the highest bit; a shift
    // by 32 would be undefined. Nothing is registered from a list that is too long.
    if (optionalDefines.size() > kMaxOptionalDefines) {
        LOG_ERROR_CH(LogFlag::Shader, "Shader '", m_name, "': ", optionalDefines.size(),
                     " optional defines are too many to register every combination (at most ", kMaxOptionalDefines,
                     ")");
        return;
    }
    const std::uint32_t subsets = 1u << optionalDefines.size();
    for (const std::string& vertexEntry : entries.vertexEntries) {
        for (const std::string& pixelEntry : entries.pixelEntries) {
            // With defines {A, B} the masks 0 to 3 give {}, {A}, {B} and {A, B}. Two vertex
            // entries and one pixel entry then make 2 x 1 x 4 = 8 calls. Each further define
            // doubles the number.
            for (std::uint32_t mask = 0; mask < subsets; ++mask) {
                std::vector<std::string> subset;
                for (std::size_t k = 0; k < optionalDefines.size(); ++k) {
                    if ((mask >> k) & 1u)
                        subset.push_back(optionalDefines[k]);
                }
                addPermutation(vertexEntry, pixelEntry, subset);
            }
        }
    }
}

rend::GLShader* ShaderResource::getPermutation(const ShaderDesc& description) const
{
    // A request with more defines than the resource has ever seen cannot match. The loop below
    // stops at the first unknown name for the same reason.
    bool missing = description.defines.size() > m_knownDefines.size();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; !missing && i < description.defines.size(); ++i) {
        const std::string& define = description.defines[i];
        if (std::find(m_knownDefines.begin(), m_knownDefines.end(), define) == m_knownDefines.end())
            missing = true;
        else
            sum += hashName64(define);
    }
    if (!missing && !description.defines.empty() && sum == 0)
        missing = true;
    if (!missing) {
        auto found = m_permutations.find(hashName64(description.vertexEntry) + hashName64(description.pixelEntry) + sum);
        if (found != m_permutations.end()) {
            for (const auto& shader : found->second) {
                // A matching key is not enough, because the sums of different permutations can
                // meet, so the names decide.
                if (samePermutation(*shader, description.vertexEntry, description.pixelEntry, description.defines))
                    return shader.get();
            }
        }
    }
    // Reached both by early rejection and by a failed search, so every miss logs the full request
    // and returns null, which the caller has to handle.
    std::string text = "Could not find shader permutation for: " + m_name + "\n\tVS: " + description.vertexEntry +
        "\n\tPS: " + description.pixelEntry + "\n\tDEFINES:";
    for (const std::string& define : description.defines)
        text += " " + define;
    LOG_ERROR(text);
    return nullptr;
}
