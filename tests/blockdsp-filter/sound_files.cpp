/*
 * Moves audio between memory and disk through libsndfile, and raw bytes through standard streams,
 * reporting most failures as GoogleTest failures. The float readers share one helper, which takes
 * the stream's layout from libsndfile and either demands every announced frame or gathers whatever
 * decodes. Samples stay interleaved, so buffer sizes are frames times channels while libsndfile's
 * calls count frames.
 */
#include "sound_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

void writeSound(const std::string& path, const Sound& sound) {
  SF_INFO info{};
  info.format = sound.format;
  info.channels = sound.channels;
  info.samplerate = sound.sampleRate;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  // With clipping on, libsndfile scales floats to integers by 2^(bits-1), the
  // inverse of how it reads them, as the tool writes; without it, by
  // 2^(bits-1) - 1, so samples read from a file would not come back the same.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  EXPECT_EQ(sf_writef_float(file, sound.samples.data(), sound.frames()),
            sound.frames());
  EXPECT_EQ(sf_close(file), 0);
}

namespace {

// A zeroed info lets libsndfile detect the format from the header; headerless data needs format,
// channels and rate filled in beforehand. The by-value copy receives what the open reports.
Sound readWith(const std::string& path, SF_INFO info, bool whole) {
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Sound sound;
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  // A failed EXPECT does not return, so this stops the null handle from being used; the caller
  // gets an empty Sound.
  if (file == nullptr) return sound;
  sound.format = info.format;
  sound.channels = info.channels;
  sound.sampleRate = info.samplerate;
  if (whole) {
    sound.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
    EXPECT_EQ(sf_readf_float(file, sound.samples.data(), info.frames),
              info.frames);
  } else {
    // The announced frame count is not relied on here; reading ends at the first call that yields
    // nothing. For 5000 decodable stereo frames, the passes append 8192 and then 1808 floats.
    std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t n;
    while ((n = sf_readf_float(file, block.data(), 4096)) > 0) {
      sound.samples.insert(sound.samples.end(), block.begin(),
                           block.begin() + n * info.channels);
    }
  }
  sf_close(file);
  return sound;
}

}  // namespace

Sound readSound(const std::string& path) {
  return readWith(path, SF_INFO{}, true);
}

Sound readDecodable(const std::string& path) {
  return readWith(path, SF_INFO{}, false);
}

Sound readRaw(const std::string& path, int format, int channels,
              int sampleRate) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  return readWith(path, info, true);
}

std::vector<std::int16_t> readPcm16(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<std::int16_t> samples;
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  if (file == nullptr) return samples;
  samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
  EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
  sf_close(file);
  return samples;
}

std::vector<float> noise(std::size_t count, float amplitude, unsigned seed) {
  // The standard fixes this generator's sequence but not the distribution's algorithm, so values
  // may differ between standard libraries.
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  std::vector<float> samples(count);
  for (float& s : samples) s = uniform(generator);
  return samples;
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string soundFileBytes(const std::string& path) {
  std::string bytes = fileBytes(path);
  // A PEAK chunk: id, size, version, then the time of writing in seconds.
  const std::size_t peak = bytes.find("PEAK");
  // The time occupies bytes 12 to 15 after the id, so a chunk cut off before byte 16 is left
  // alone.
  if (peak != std::string::npos && peak + 16 <= bytes.size()) {
    bytes.replace(peak + 12, 4, 4, '\0');
  }
  return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  EXPECT_TRUE(file.good()) << path;
}
