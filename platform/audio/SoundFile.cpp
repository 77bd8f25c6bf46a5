/*
 * Reads a mono or stereo file through libsndfile into memory, filling the result after the file is
 * closed so that a failure leaves it empty.
 */
#include "platform/audio/SoundFile.h"

#include <sndfile.h>

namespace platform::audio {

bool decodeSoundFile(const std::string& path, DecodedSound& sound)
{
    sound = DecodedSound{};
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    // The header is checked before any allocation trusts it.
    constexpr sf_count_t kMaxFrames = 48000 * 60 * 10;
    const bool sane = info.channels >= 1 && info.channels <= 2 && info.frames > 0 && info.frames <= kMaxFrames &&
                      info.samplerate > 0 && info.samplerate <= 192000;
    std::vector<short> samples;
    if (sane) {
        samples.resize(static_cast<std::size_t>(info.frames * info.channels));
        const sf_count_t read = sf_readf_short(file, samples.data(), info.frames);
        // The decoder may deliver fewer frames than the header promised: with 1000 stereo frames
        // announced and 600 read, 2000 samples shrink to 1200.
        samples.resize(static_cast<std::size_t>(read * info.channels));
    }
    sf_close(file);
    if (samples.empty()) return false;
    sound.channels = info.channels;
    sound.sampleRate = info.samplerate;
    sound.samples = std::move(samples);
    return true;
}

}  // namespace platform::audio
