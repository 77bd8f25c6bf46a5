#pragma once
// What the seed writers share: the corpus folder they write into, their file writer and the
// writers that stand in sources of their own.
#include <filesystem>
#include <string>

class BitStream;

namespace seeds {

// The fuzz/corpus folder the seeds go into.
extern std::filesystem::path g_root;
// Writes <corpus folder>/<corpus>/<name> with the bytes and prints its size.
void save(const std::string& corpus, const std::string& name, const std::string& bytes);
std::string bytesOf(const BitStream& stream);

// WriteRequestSeeds.cpp.
void writeServerRequests();
void writeControllerActions();
void writeCraftedChatAndTransactions();

}  // namespace seeds
