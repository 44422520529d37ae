// A small host of blockdsp: designs the four filter types, runs each over a
// generated signal in 256-frame blocks until its tail ends, mixes the results
// into a stereo bus and prints what it measured.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "blockdsp.h"

namespace {

constexpr int kRate = 48000;
// The longest block that keeps the history: the tail length.
constexpr unsigned long kBlock = DSP_BW_TAIL_FRAMES;
constexpr unsigned long kFrames = 16384;
constexpr double kPi = 3.141592653589793;

enum class Type { Lowpass, Highpass, Bandpass, Bandreject };

struct Filter {
  const char* name;
  Type type;
  float freq;       // cutoff or centre, Hz
  float bandwidth;  // Hz (band filters only)
};

void design(CBWState& s, const Filter& f) {
  switch (f.type) {
    case Type::Lowpass:
      DSP_BW_InitLowpass(s, f.freq);
      break;
    case Type::Highpass:
      DSP_BW_InitHighpass(s, f.freq);
      break;
    case Type::Bandpass:
      DSP_BW_InitBandpass(s, f.freq, f.bandwidth);
      break;
    case Type::Bandreject:
      DSP_BW_InitBandreject(s, f.freq, f.bandwidth);
      break;
  }
}

// The magnitude the bilinear-transform design promises at `hz`.
double expectedGain(const Filter& f, double hz) {
  const double w = 2.0 * kPi * hz / kRate;
  switch (f.type) {
    case Type::Lowpass: {
      const double r = std::tan(w / 2) / std::tan(kPi * f.freq / kRate);
      return 1.0 / std::sqrt(1.0 + std::pow(r, 4));
    }
    case Type::Highpass: {
      const double r = std::tan(kPi * f.freq / kRate) / std::tan(w / 2);
      return 1.0 / std::sqrt(1.0 + std::pow(r, 4));
    }
    case Type::Bandpass: {
      const double c = 1.0 / std::tan(kPi * f.bandwidth / kRate);
      const double q = c *
                       (std::cos(w) - std::cos(2.0 * kPi * f.freq / kRate)) /
                       std::sin(w);
      return 1.0 / std::sqrt(1.0 + q * q);
    }
    case Type::Bandreject: {
      const double c = std::tan(kPi * f.bandwidth / kRate);
      const double d = std::cos(w) - std::cos(2.0 * kPi * f.freq / kRate);
      return std::fabs(d) /
             std::sqrt(d * d + c * c * std::sin(w) * std::sin(w));
    }
  }
  return 0.0;
}

double toDb(double gain) { return 20.0 * std::log10(std::max(gain, 1e-12)); }

// Feeds a unit sine at `hz` through a fresh filter and returns the RMS gain
// over the second half, once the filter has settled.
double measureGain(const Filter& f, double hz) {
  CBWState s;
  design(s, f);
  DSP_BW_Reset(s);
  std::vector<float> buf(kFrames);
  for (unsigned long i = 0; i < kFrames; ++i) {
    buf[i] = static_cast<float>(std::sin(2.0 * kPi * hz * i / kRate));
  }
  double in = 0.0, out = 0.0;
  for (unsigned long start = 0; start < kFrames; start += kBlock) {
    float* block = buf.data() + start;
    for (unsigned long i = 0; i < kBlock && start >= kFrames / 2; ++i) {
      in += double(block[i]) * block[i];
    }
    DSP_BW_Work(s, block, kBlock, DSP_BW_INPUT | DSP_BW_OUTPUT);
    for (unsigned long i = 0; i < kBlock && start >= kFrames / 2; ++i) {
      out += double(block[i]) * block[i];
    }
  }
  return std::sqrt(out / in);
}

// Filters a chirp-like test signal block by block, then lets the filter ring
// out with silent blocks until it reports that its tail has ended. Returns
// the frame at which that happened; `out` receives every frame produced.
unsigned long runUntilTailEnds(const Filter& f, std::vector<float>& out) {
  CBWState s;
  design(s, f);
  DSP_BW_Reset(s);
  out.assign(kFrames, 0.0f);
  for (unsigned long i = 0; i < kFrames; ++i) {
    const double t = double(i) / kRate;
    out[i] = static_cast<float>(0.5 *
                                std::sin(2.0 * kPi * (100.0 + 4000.0 * t) * t));
  }
  unsigned long frame = 0;
  for (; frame < kFrames; frame += kBlock) {
    DSP_BW_Work(s, out.data() + frame, kBlock, DSP_BW_INPUT | DSP_BW_OUTPUT);
  }
  std::vector<float> block(kBlock);
  while (DSP_BW_Work(s, block.data(), kBlock, DSP_BW_OUTPUT)) {  // silent input
    out.insert(out.end(), block.begin(), block.end());
    frame += kBlock;
  }
  return frame;
}

}  // namespace

int main() {
  DSP_Init(kRate);  // before any design

  const Filter filters[] = {
      {"lowpass", Type::Lowpass, 1000.0f, 0.0f},
      {"highpass", Type::Highpass, 1000.0f, 0.0f},
      {"bandpass", Type::Bandpass, 2000.0f, 400.0f},
      {"band-reject", Type::Bandreject, 2000.0f, 400.0f},
  };
  const double probes[] = {100.0, 1000.0, 2000.0, 8000.0};

  std::printf("blockdsp demo at %d Hz, %lu-frame blocks\n\n", kRate, kBlock);
  std::vector<float> bus;  // interleaved stereo
  const float pans[][2] = {
      {1.0f, 0.25f}, {0.25f, 1.0f}, {0.7f, 0.7f}, {0.5f, 0.5f}};
  int index = 0;
  for (const Filter& f : filters) {
    if (f.type == Type::Bandpass || f.type == Type::Bandreject) {
      std::printf("%-12s centre %.0f Hz, bandwidth %.0f Hz\n", f.name, f.freq,
                  f.bandwidth);
    } else {
      std::printf("%-12s cutoff %.0f Hz\n", f.name, f.freq);
    }
    for (double hz : probes) {
      const double got = toDb(measureGain(f, hz));
      const double want = toDb(expectedGain(f, hz));
      // A notch centre is a true zero: say so rather than print a floor.
      if (want < -200.0) {
        std::printf("    %6.0f Hz: measured %8.2f dB, expected     -inf dB\n",
                    hz, got);
      } else {
        std::printf("    %6.0f Hz: measured %8.2f dB, expected %8.2f dB\n", hz,
                    got, want);
      }
    }
    std::vector<float> out;
    const unsigned long end = runUntilTailEnds(f, out);
    std::printf(
        "    tail ended at frame %lu (%lu frames after the input stopped)\n\n",
        end, end - kFrames);

    // Mix this filter's output into the stereo bus, panned.
    if (bus.size() < 2 * out.size()) bus.resize(2 * out.size(), 0.0f);
    const unsigned long n = out.size();
    if (index == 0) {
      DSP_AddM2S(bus.data(), out.data(), n, pans[0][0], pans[0][1]);
    } else if (index == 1) {
      DSP_AddM2S(bus.data(), out.data(), n, pans[1][0], pans[1][1]);
    } else if (index == 2) {
      DSP_AddM2S(bus.data(), out.data(), n, pans[2][0]);
    } else {
      DSP_Amp(out.data(), n, pans[3][0]);
      DSP_AddM2S(bus.data(), out.data(), n);
    }
    ++index;
  }

  // A second, quieter copy of the bus added back: a stereo source into stereo.
  std::vector<float> echo(bus.size());
  DSP_Copy(echo.data(), bus.data(), bus.size());
  DSP_AddS2S(bus.data(), echo.data(), bus.size() / 2, 0.25f);

  float peak[2] = {0.0f, 0.0f};
  for (size_t i = 0; i < bus.size(); ++i) {
    peak[i % 2] = std::max(peak[i % 2], std::fabs(bus[i]));
  }
  std::printf("stereo bus: %zu frames, peak left %.3f, right %.3f\n",
              bus.size() / 2, peak[0], peak[1]);
  return 0;
}
