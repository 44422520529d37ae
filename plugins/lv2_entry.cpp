// The LV2 entry point: one descriptor per filter of the catalogue, with the
// URIs and ports that the bundle's Turtle files (written by
// lv2_turtle_writer from the same catalogue) describe.
#include <lv2/core/lv2.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#include "filter_catalogue.h"
#include "filter_instance.h"

namespace {

using plugins::FilterInstance;
using plugins::FilterKind;
using plugins::kFilterCount;
using plugins::kFilters;

// A filter instance and the latency output, which is always 0.
struct Lv2Instance {
  FilterInstance filter;
  float* latency = nullptr;
  Lv2Instance(const FilterKind& kind, int sampleRate)
      : filter(kind, sampleRate) {}
};

const FilterKind* kindOf(const LV2_Descriptor* descriptor);

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double sampleRate,
                       const char* /*bundlePath*/,
                       const LV2_Feature* const* /*features*/) {
  const FilterKind* kind = kindOf(descriptor);
  // The library's rate is a whole number of hertz, as an int.
  if (kind == nullptr || !(sampleRate >= 0.5) ||
      !(sampleRate < static_cast<double>(INT_MAX))) {
    return nullptr;
  }
  return new (std::nothrow)
      Lv2Instance(*kind, static_cast<int>(std::lround(sampleRate)));
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
  auto* instance = static_cast<Lv2Instance*>(handle);
  if (static_cast<int>(port) == plugins::latencyPort(instance->filter.kind())) {
    instance->latency = static_cast<float*>(data);
  } else {
    instance->filter.connect(static_cast<int>(port), static_cast<float*>(data));
  }
}

void activate(LV2_Handle handle) {
  static_cast<Lv2Instance*>(handle)->filter.activate();
}

void run(LV2_Handle handle, uint32_t frames) {
  auto* instance = static_cast<Lv2Instance*>(handle);
  instance->filter.run(frames);
  if (instance->latency != nullptr) *instance->latency = 0.0f;
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) { delete static_cast<Lv2Instance*>(handle); }

const void* extensionData(const char*) { return nullptr; }

struct Lv2Descriptors {
  LV2_Descriptor descriptors[kFilterCount];
  Lv2Descriptors() : descriptors{} {
    for (std::size_t i = 0; i < kFilterCount; ++i) {
      descriptors[i] = LV2_Descriptor{
          kFilters[i].uri, instantiate, connectPort,  activate, run,
          deactivate,      cleanup,     extensionData};
    }
  }
};

// Filled on the first call, not when the library is loaded.
const Lv2Descriptors& descriptors() {
  static const Lv2Descriptors table;
  return table;
}

const FilterKind* kindOf(const LV2_Descriptor* descriptor) {
  for (std::size_t i = 0; i < kFilterCount; ++i) {
    if (descriptor == &descriptors().descriptors[i]) return &kFilters[i];
  }
  return nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor*
lv2_descriptor(uint32_t index) {
  return index < kFilterCount ? &descriptors().descriptors[index] : nullptr;
}
