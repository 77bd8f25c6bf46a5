#pragma once
// What the seed writers share: the corpus folder they write into, their file writer and the
// writers that stand in sources of their own.
#include <cstdint>
#include <filesystem>
#include <string>

class BitStream;

namespace seeds {

// The fuzz/corpus folder the seeds go into.
extern std::filesystem::path g_root;
// Writes <corpus folder>/<corpus>/<name> with the bytes and prints its size.
void save(const std::string& corpus, const std::string& name, const std::string& bytes);
std::string bytesOf(const BitStream& stream);
// Appends the message as the packet corpora frame it: a lead byte (the sending user, or which
// message it is), the length (u16, big-endian) and the message's bytes.
void appendFramed(std::string& input, std::uint8_t lead, const BitStream& message);
// A message holding only its id byte so far.
BitStream messageWithId(std::uint8_t id);

// WriteRequestSeeds.cpp.
void writeServerRequests();
void writeControllerActions();
void writeCraftedChatAndTransactions();

// WriteLegacyScriptSeeds.cpp.
void writeLegacyScriptValues();

}  // namespace seeds
