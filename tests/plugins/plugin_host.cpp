/*
 * Drives one catalogue filter through the C descriptor of either plugin format. A single
 * process-wide module supplies the two descriptor lookups, and each hosted filter keeps its
 * descriptor and instance handle and picks the matching calls by its format. Control ports are
 * tied to members of the filter object at construction, so a control change is a plain memory
 * write that needs no call into the plugin. Check valid() after construction, then activate, then
 * run blocks.
 */
#include "plugin_host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "filter_catalogue.h"

namespace plugin_host {

const char* formatName(Format format) {
  return format == Format::Ladspa ? "LADSPA" : "LV2";
}

const PluginModule& PluginModule::instance() {
  static const PluginModule module;
  return module;
}

PluginModule::PluginModule() {
  // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test. The handle
  // is not kept or closed, so the descriptors and code stay mapped until the process ends.
  void* handle = dlopen(BLOCKDSP_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot open %s: %s\n", BLOCKDSP_PLUGIN_FILE,
                 dlerror());
    std::abort();
  }
  ladspa_ = reinterpret_cast<LADSPA_Descriptor_Function>(
      dlsym(handle, "ladspa_descriptor"));
  lv2_ = reinterpret_cast<LV2_Descriptor_Function>(
      dlsym(handle, "lv2_descriptor"));
  // Both entry points are required, even by a test that uses one format.
  if (ladspa_ == nullptr || lv2_ == nullptr) {
    std::fprintf(stderr, "%s lacks an entry point\n", BLOCKDSP_PLUGIN_FILE);
    std::abort();
  }
}

const LADSPA_Descriptor* PluginModule::ladspa(unsigned long index) const {
  return ladspa_(index);
}

const LV2_Descriptor* PluginModule::lv2(unsigned index) const {
  return lv2_(index);
}

HostedFilter::HostedFilter(Format format, int index, double sampleRate)
    : format_(format), channels_(plugins::kFilters[index].channels) {
  const plugins::FilterKind& kind = plugins::kFilters[index];
  for (int c = 0; c < kind.controlCount; ++c) {
    controls_[c] = kind.controls[c].defaultHz;
  }
  const PluginModule& module = PluginModule::instance();
  if (format == Format::Ladspa) {
    ladspa_ = module.ladspa(static_cast<unsigned long>(index));
    // The cast drops any fraction: 44100.5 reaches the plugin as 44100.
    handle_ =
        ladspa_->instantiate(ladspa_, static_cast<unsigned long>(sampleRate));
    // A failed instantiation leaves the ports unconnected and valid() false, and the destructor
    // then has nothing to release.
    if (handle_ == nullptr) return;
    for (int c = 0; c < kind.controlCount; ++c) {
      // The plugin keeps this address, so the object must stay where it is while the instance
      // lives; copying is deleted for that reason.
      ladspa_->connect_port(
          handle_, static_cast<unsigned long>(plugins::controlPort(kind, c)),
          &controls_[c]);
    }
  } else {
    lv2_ = module.lv2(static_cast<unsigned>(index));
    handle_ = lv2_->instantiate(lv2_, sampleRate, "", nullptr);
    if (handle_ == nullptr) return;
    for (int c = 0; c < kind.controlCount; ++c) {
      lv2_->connect_port(handle_,
                         static_cast<uint32_t>(plugins::controlPort(kind, c)),
                         &controls_[c]);
    }
    // Only this branch connects latency_; with LADSPA it keeps its initial -1.
    lv2_->connect_port(
        handle_, static_cast<uint32_t>(plugins::latencyPort(kind)), &latency_);
  }
}

HostedFilter::~HostedFilter() {
  if (handle_ == nullptr) return;
  if (format_ == Format::Ladspa) {
    ladspa_->cleanup(handle_);
  } else {
    lv2_->deactivate(handle_);
    lv2_->cleanup(handle_);
  }
}

void HostedFilter::activate() {
  if (format_ == Format::Ladspa) {
    ladspa_->activate(handle_);
  } else {
    lv2_->activate(handle_);
  }
}

void HostedFilter::run(const float* const* inputs, float* const* outputs,
                       unsigned long frames) {
  // The ports of one channel are its input and output; the catalogue
  // numbers inputs first, then outputs.
  for (int channel = 0; channel < channels_; ++channel) {
    // connect_port takes a non-const pointer for inputs and outputs alike.
    float* in = const_cast<float*>(inputs[channel]);
    const int inPort = channel;
    // With two channels the inputs are ports 0 and 1 and the outputs ports 2 and 3.
    const int outPort = channels_ + channel;
    if (format_ == Format::Ladspa) {
      ladspa_->connect_port(handle_, static_cast<unsigned long>(inPort), in);
      ladspa_->connect_port(handle_, static_cast<unsigned long>(outPort),
                            outputs[channel]);
    } else {
      lv2_->connect_port(handle_, static_cast<uint32_t>(inPort), in);
      lv2_->connect_port(handle_, static_cast<uint32_t>(outPort),
                         outputs[channel]);
    }
  }
  if (format_ == Format::Ladspa) {
    ladspa_->run(handle_, frames);
  } else {
    lv2_->run(handle_, static_cast<uint32_t>(frames));
  }
}

}  // namespace plugin_host
