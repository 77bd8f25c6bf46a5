#pragma once
// Decodes a sound file (any format the decoder reads) into interleaved 16-bit samples.
#include <string>
#include <vector>

namespace platform::audio {

struct DecodedSound {
    int channels = 0;
    int sampleRate = 0;
    std::vector<short> samples;  // interleaved, channels per frame
};

// False, with `sound` left empty, for a missing or unreadable file, one with no frames, or one
// whose header claims more than a sound effect holds (more than two channels, more than ten
// minutes at 48 kHz, a rate above 192 kHz).
bool decodeSoundFile(const std::string& path, DecodedSound& sound);

}  // namespace platform::audio
