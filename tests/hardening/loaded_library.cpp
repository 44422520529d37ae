/*
 * Resolves a library's functions into a table and calls them through it over fixed inputs,
 * collecting raw bits so that two loads can be compared exactly. behaviourBits starts from the
 * output of designBits. Neither sets the sample rate, so the rate in force shapes the designs and
 * what is filtered with them.
 */
#include "loaded_library.h"

#include <cmath>
#include <cstring>

#include "dynamic_library.h"

namespace hardening {

namespace {

void append(std::vector<std::uint32_t>& out, const void* p, std::size_t bytes) {
  // The byte count must be a multiple of 4: the resize rounds down, while the copy takes every
  // byte. 200 floats are 800 bytes and add 200 words.
  const std::size_t start = out.size();
  out.resize(start + bytes / 4);
  std::memcpy(out.data() + start, p, bytes);
}

}  // namespace

LoadedLibrary::LoadedLibrary(const std::string& path) {
  handle_ = dynamic_library::open(path.c_str());
  if (handle_ == nullptr) {
    error_ = dynamic_library::lastError();
    return;
  }
  error_ = resolveLibraryFunctions(handle_, api_);
  ok_ = error_.empty();
}

LoadedLibrary::~LoadedLibrary() {
  // Also closes a library that opened but failed to resolve; only a failed open leaves the handle
  // null.
  if (handle_ != nullptr) dynamic_library::close(handle_);
}

bool LoadedLibrary::isLoaded(const std::string& path) {
  return dynamic_library::isLoaded(path.c_str());
}

std::vector<std::uint32_t> designBits(const Api& api) {
  CBWState s[4]{};
  api.initLowpass(s[0], 1000.0f);
  api.initHighpass(s[1], 2500.0f);
  api.initBandpass(s[2], 3000.0f, 400.0f);
  api.initBandreject(s[3], 6000.0f, 900.0f);
  std::vector<std::uint32_t> out;
  append(out, s, sizeof s);
  return out;
}

std::vector<std::uint32_t> behaviourBits(const Api& api) {
  std::vector<std::uint32_t> out = designBits(api);
  CBWState s[4]{};
  api.initLowpass(s[0], 1000.0f);
  api.initHighpass(s[1], 2500.0f);
  api.initBandpass(s[2], 3000.0f, 400.0f);
  api.initBandreject(s[3], 6000.0f, 900.0f);

  std::vector<float> signal(2 * 300), other(2 * 300);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = std::sin(0.05f * static_cast<float>(i)) * 0.7f;
    other[i] = std::cos(0.21f * static_cast<float>(i)) * 0.3f;
  }
  for (CBWState& f : s) {
    api.reset(f);
    f.tailFrames = 0;
    for (int mode = 0; mode < 4; ++mode) {
      // Each mode gets fresh samples, but the filter state runs on from call to call, so the call
      // order is part of the result.
      std::vector<float> mono(signal.begin(), signal.begin() + 200);
      std::vector<float> stereo = signal;
      out.push_back(api.work(f, mono.data(), 200, mode));
      out.push_back(api.workStereo(f, stereo.data(), 150, mode));
      append(out, mono.data(), mono.size() * sizeof(float));
      append(out, stereo.data(), stereo.size() * sizeof(float));
    }
    // This runs on signal itself, so whatever it writes there feeds the next filter and the buffer
    // functions below.
    out.push_back(api.work(f, signal.data(), 64, 2));  // past the tail
    append(out, &f, sizeof f);
  }

  std::vector<float> d = other;
  api.copy(d.data(), signal.data(), 101);
  api.addGain(d.data(), other.data(), 99, 0.25f);
  api.add(d.data(), d.data(), 37);
  api.amp(d.data(), 53, -1.5f);
  // Offsets 200 and 400 keep these results clear of the start of d, which the other calls keep
  // rewriting.
  api.copyGain(d.data() + 200, signal.data(), 33, 0.75f);
  api.addM2S(d.data(), signal.data(), 41);
  api.addM2SGain(d.data(), other.data(), 43, 0.5f);
  api.addM2SPan(d.data(), signal.data(), 45, 0.3f, 0.7f);
  api.addS2S(d.data(), other.data(), 47, -0.2f);
  api.zero(d.data() + 400, 17);
  append(out, d.data(), d.size() * sizeof(float));
  return out;
}

}  // namespace hardening
