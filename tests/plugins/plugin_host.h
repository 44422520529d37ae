// A minimal host of the plugin shared object, through either format's C
// interface, as audio hosts use it: dlopen, a descriptor by index,
// instantiate at a rate, connect the ports, activate, run blocks, clean up.
#ifndef BLOCKDSP_TESTS_PLUGINS_PLUGIN_HOST_H
#define BLOCKDSP_TESTS_PLUGINS_PLUGIN_HOST_H

#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <string>

namespace plugin_host {

enum class Format { Ladspa, Lv2 };
const char* formatName(Format format);

// The plugin file, opened once for the whole test program.
class PluginModule {
 public:
  static const PluginModule& instance();
  const LADSPA_Descriptor* ladspa(unsigned long index) const;
  const LV2_Descriptor* lv2(unsigned index) const;

 private:
  PluginModule();
  LADSPA_Descriptor_Function ladspa_ = nullptr;
  LV2_Descriptor_Function lv2_ = nullptr;
};

// One instance of the filter at `index` of the catalogue. Control values
// live here, in the memory connected to the control ports. An LV2 host
// passes the rate as a double, which may have a fraction; a LADSPA host
// passes whole hertz.
class HostedFilter {
 public:
  HostedFilter(Format format, int index, double sampleRate);
  ~HostedFilter();
  HostedFilter(const HostedFilter&) = delete;
  HostedFilter& operator=(const HostedFilter&) = delete;

  bool valid() const { return handle_ != nullptr; }
  void setControl(int control, float value) { controls_[control] = value; }
  void activate();
  // Connects the audio ports (one pointer per channel) and runs one block.
  void run(const float* const* inputs, float* const* outputs,
           unsigned long frames);
  float latency() const { return latency_; }  // LV2 only

 private:
  Format format_;
  int channels_;
  const LADSPA_Descriptor* ladspa_ = nullptr;
  const LV2_Descriptor* lv2_ = nullptr;
  void* handle_ = nullptr;
  float controls_[2] = {0.0f, 0.0f};
  float latency_ = -1.0f;
};

}  // namespace plugin_host

#endif  // BLOCKDSP_TESTS_PLUGINS_PLUGIN_HOST_H
