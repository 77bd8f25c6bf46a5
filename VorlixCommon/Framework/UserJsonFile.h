#pragma once
// Whole-file text writes and JSON parsing for the small JSON documents in the per-user folder, and
// the character file's load and save.
#include <json/value.h>

#include <string>

#include "VorlixCommon/Framework/WriteResult.h"

// Replaces the file with exactly the contents. The text goes to a temporary file in the same
// folder that is renamed over the old one only once it was written completely, so a failed write
// leaves the old file as it was; the file and then its folder are synced, so the new contents
// survive a crash right after the call. Success only when the new contents are in place and the
// disk confirmed them; a failed folder sync is a failure although the new file stays in place.
WriteResult writeStringToFile(const std::string& path, const std::string& contents);

// Syncs the folder that holds `path`, so that a rename into it lasts a power cut: 0, or the system
// error of the sync. After a rename the new name lives only in the folder's cached entries until
// the folder itself is written back. A file system that does not sync folders counts as synced.
int syncFolderOf(const std::string& path);

// Parses JSON with comments allowed. False, with the reader's formatted messages in errors, when
// the text does not parse; root then holds what the reader built (null when the reader gave up
// part-way, as it does for text nested deeper than it allows). Never throws.
bool parseJsonText(const std::string& text, Json::Value& root, std::string& errors);

// Parses the text read from a per-user JSON file (settings, key bindings, character), which must
// hold one JSON object: comments are allowed, anything after the value is not. False, with the
// reason in errors, when it does not (empty text included); root then holds what the reader built.
bool parseUserJsonFile(const std::string& text, Json::Value& root, std::string& errors);

// The caller of a failed parseUserJsonFile goes on with defaults and will write them over the
// file, so the player's damaged file is first copied aside to path + ".bad" (an older copy
// replaced) and that is logged. `text` is what was read; an empty one has nothing to keep.
void keepDamagedUserFile(const std::string& path, const std::string& text);

// When the character file holds a version-1 JSON object, text becomes that document in compact
// form followed by one line end and the result is true; otherwise text is left untouched.
bool loadCharacterJson(std::string& text);
WriteResult saveCharacterJson(const std::string& contents);
