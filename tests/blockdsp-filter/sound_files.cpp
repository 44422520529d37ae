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
  EXPECT_EQ(sf_writef_float(file, sound.samples.data(), sound.frames()),
            sound.frames());
  EXPECT_EQ(sf_close(file), 0);
}

Sound readSound(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Sound sound;
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  if (file == nullptr) return sound;
  sound.format = info.format;
  sound.channels = info.channels;
  sound.sampleRate = info.samplerate;
  sound.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
  EXPECT_EQ(sf_readf_float(file, sound.samples.data(), info.frames),
            info.frames);
  sf_close(file);
  return sound;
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
