#include "loaded_library.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace hardening {

namespace {

template <typename F>
bool resolve(void* handle, const char* name, F& out, std::string& error) {
  void* p = dlsym(handle, name);
  if (p == nullptr) {
    error += std::string(" missing ") + name;
    return false;
  }
  out = reinterpret_cast<F>(p);
  return true;
}

void append(std::vector<std::uint32_t>& out, const void* p, std::size_t bytes) {
  const std::size_t start = out.size();
  out.resize(start + bytes / 4);
  std::memcpy(out.data() + start, p, bytes);
}

}  // namespace

LoadedLibrary::LoadedLibrary(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why ? why : "dlopen failed";
    return;
  }
  // The exported names: each function with its parameter types.
  bool all = true;
  all &= resolve(handle_, "_Z8DSP_Initi", api_.init, error_);
  all &= resolve(handle_, "_Z12DSP_BW_ResetR8CBWState", api_.reset, error_);
  all &= resolve(handle_, "_Z18DSP_BW_InitLowpassR8CBWStatef", api_.lowpass,
                 error_);
  all &= resolve(handle_, "_Z19DSP_BW_InitHighpassR8CBWStatef", api_.highpass,
                 error_);
  all &= resolve(handle_, "_Z19DSP_BW_InitBandpassR8CBWStateff", api_.bandpass,
                 error_);
  all &= resolve(handle_, "_Z21DSP_BW_InitBandrejectR8CBWStateff",
                 api_.bandreject, error_);
  all &= resolve(handle_, "_Z11DSP_BW_WorkR8CBWStatePfmi", api_.work, error_);
  all &= resolve(handle_, "_Z17DSP_BW_WorkStereoR8CBWStatePfmi",
                 api_.workStereo, error_);
  all &= resolve(handle_, "_Z8DSP_ZeroPfm", api_.zero, error_);
  all &= resolve(handle_, "_Z8DSP_CopyPfPKfm", api_.copy, error_);
  all &= resolve(handle_, "_Z8DSP_CopyPfPKfmf", api_.copyGain, error_);
  all &= resolve(handle_, "_Z7DSP_AddPfPKfm", api_.add, error_);
  all &= resolve(handle_, "_Z7DSP_AddPfPKfmf", api_.addGain, error_);
  all &= resolve(handle_, "_Z7DSP_AmpPfmf", api_.amp, error_);
  all &= resolve(handle_, "_Z10DSP_AddM2SPfPKfm", api_.addM2S, error_);
  all &= resolve(handle_, "_Z10DSP_AddM2SPfPKfmf", api_.addM2SGain, error_);
  all &= resolve(handle_, "_Z10DSP_AddM2SPfPKfmff", api_.addM2SPan, error_);
  all &= resolve(handle_, "_Z10DSP_AddS2SPfPKfmf", api_.addS2S, error_);
  ok_ = all;
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool LoadedLibrary::isLoaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

std::vector<std::uint32_t> designBits(const Api& api) {
  CBWState s[4]{};
  api.lowpass(s[0], 1000.0f);
  api.highpass(s[1], 2500.0f);
  api.bandpass(s[2], 3000.0f, 400.0f);
  api.bandreject(s[3], 6000.0f, 900.0f);
  std::vector<std::uint32_t> out;
  append(out, s, sizeof s);
  return out;
}

std::vector<std::uint32_t> behaviourBits(const Api& api) {
  std::vector<std::uint32_t> out = designBits(api);
  CBWState s[4]{};
  api.lowpass(s[0], 1000.0f);
  api.highpass(s[1], 2500.0f);
  api.bandpass(s[2], 3000.0f, 400.0f);
  api.bandreject(s[3], 6000.0f, 900.0f);

  std::vector<float> signal(2 * 300), other(2 * 300);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = std::sin(0.05f * static_cast<float>(i)) * 0.7f;
    other[i] = std::cos(0.21f * static_cast<float>(i)) * 0.3f;
  }
  for (CBWState& f : s) {
    api.reset(f);
    f.tailFrames = 0;
    for (int mode = 0; mode < 4; ++mode) {
      std::vector<float> mono(signal.begin(), signal.begin() + 200);
      std::vector<float> stereo = signal;
      out.push_back(api.work(f, mono.data(), 200, mode));
      out.push_back(api.workStereo(f, stereo.data(), 150, mode));
      append(out, mono.data(), mono.size() * sizeof(float));
      append(out, stereo.data(), stereo.size() * sizeof(float));
    }
    out.push_back(api.work(f, signal.data(), 64, 2));  // past the tail
    append(out, &f, sizeof f);
  }

  std::vector<float> d = other;
  api.copy(d.data(), signal.data(), 101);
  api.addGain(d.data(), other.data(), 99, 0.25f);
  api.add(d.data(), d.data(), 37);
  api.amp(d.data(), 53, -1.5f);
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
