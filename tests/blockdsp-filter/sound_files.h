// Writing and reading the sound files the tests feed to the tool.
#ifndef BLOCKDSP_FILTER_TESTS_SOUND_FILES_H
#define BLOCKDSP_FILTER_TESTS_SOUND_FILES_H

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

struct Sound {
  int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  int channels = 1;
  int sampleRate = 48000;
  std::vector<float> samples;  // interleaved

  long frames() const { return static_cast<long>(samples.size()) / channels; }
};

// Writes `sound` to `path`; fails the calling test on error.
void writeSound(const std::string& path, const Sound& sound);
// Reads a whole file as floats (libsndfile's scaling of integer formats).
Sound readSound(const std::string& path);
// Reads the frames libsndfile can decode from the start of a damaged file.
Sound readDecodable(const std::string& path);
// Reads a whole headerless file of the given raw encoding.
Sound readRaw(const std::string& path, int format, int channels,
              int sampleRate);
// Reads a whole 16-bit file as its stored integers.
std::vector<std::int16_t> readPcm16(const std::string& path);

// Uniform noise in [-amplitude, amplitude], the same for the same seed.
std::vector<float> noise(std::size_t count, float amplitude, unsigned seed);

// The bytes of a file, to check that a refused run left it untouched.
std::string fileBytes(const std::string& path);
// The file's bytes with the writing time of a float file's PEAK chunk
// zeroed, so that two runs a second apart compare equal.
std::string soundFileBytes(const std::string& path);
// Writes `bytes` as the whole content of `path`.
void writeBytes(const std::string& path, const std::string& bytes);

#endif  // BLOCKDSP_FILTER_TESTS_SOUND_FILES_H
