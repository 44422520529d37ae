// Compares two builds of the library function by function: opens both files
// at run time, times every case of ab_cases.h through each in alternating
// short rounds, and prints per case the median of the per-round ratios
// new/old with their interquartile range (below 1: the new build is faster).
// The cases are swept several times, so that a burst of noise on the shared
// machine lands in a few rounds of many cases rather than in all rounds of
// one. It measures; it judges nothing and always exits 0 once it has run.
//
// usage: blockdsp_ab_compare [options] OLD.so NEW.so
//   --sweeps N     sweeps over all cases (default 30)
//   --rounds N     paired rounds per case and sweep (default 15)
//   --round-us U   time each side of a round aims to take (default 50)
//   --only TEXT    only the functions whose name contains TEXT
//   --mark X       mark the ratios above X (default 1.02)
//   --layout K     K > 0: each buffer moved by 0..63 cache lines drawn from
//                  K (default 0: none), so that runs with different K time
//                  the cases on buffers placed differently
//   --sizes LIST   the block sizes of the buffer and mixing functions,
//                  comma-separated (default 64,256,2048)
//   --aligned      only the cases with 64-byte aligned buffers
//   --smoke        one sweep of three short rounds at the first size:
//                  a check that it builds and runs, not a measurement
// A case whose code runs an instruction this CPU lacks (SIGILL) is not
// timed, and is listed as such: a copy built for a later instruction set
// is timed where its code needs none of it, as the x86-64-v4 copy's
// blocks below its 16-lane threshold, which run the x86-64-v3 copy's code.
// Pin it to one CPU (taskset): bench/ab_compare.sh does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csetjmp>
#include <csignal>
#endif

#include "ab_cases.h"
#include "dynamic_library.h"
#include "library_functions.h"

namespace {

struct Options {
  int sweeps = 30;
  int rounds = 15;
  double roundNs = 50e3;
  std::string only;
  double mark = 1.02;
  ab::CaseOptions cases;
  const char* older = nullptr;
  const char* newer = nullptr;
};

int usage() {
  std::fprintf(stderr,
               "usage: blockdsp_ab_compare [--sweeps N] [--rounds N] "
               "[--round-us U] [--only TEXT] [--mark X] [--layout K] "
               "[--sizes LIST] [--aligned] [--smoke] OLD.so NEW.so\n");
  return 2;
}

// "16,64,2048": positive counts, at least one.
bool parseSizes(const char* text, std::vector<long>& sizes) {
  sizes.clear();
  const char* p = text;
  for (;;) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n <= 0) return false;
    sizes.push_back(n);
    if (*end == '\0') return true;
    if (*end != ',') return false;
    p = end + 1;
  }
}

bool parse(int argc, char** argv, Options& o) {
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--smoke") {
      o.cases.smoke = true;
    } else if (a == "--aligned") {
      o.cases.alignedOnly = true;
    } else if (a == "--sizes" && hasValue) {
      if (!parseSizes(argv[++i], o.cases.sizes)) return false;
    } else if (a == "--sweeps" && hasValue) {
      o.sweeps = std::atoi(argv[++i]);
    } else if (a == "--rounds" && hasValue) {
      o.rounds = std::atoi(argv[++i]);
    } else if (a == "--round-us" && hasValue) {
      o.roundNs = std::atof(argv[++i]) * 1e3;
    } else if (a == "--only" && hasValue) {
      o.only = argv[++i];
    } else if (a == "--mark" && hasValue) {
      o.mark = std::atof(argv[++i]);
    } else if (a == "--layout" && hasValue) {
      o.cases.layout =
          static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a.size() > 1 && a[0] == '-') {
      return false;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (o.cases.smoke) {
    o.sweeps = 1;
    o.rounds = 3;
    o.roundNs = 2e3;
  }
  if (files.size() != 2 || o.sweeps < 1 || o.rounds < 1 || o.roundNs <= 0) {
    return false;
  }
  o.older = files[0];
  o.newer = files[1];
  return true;
}

// The CPU model as the kernel reports it, with its family and model numbers
// (a virtual machine may show only a vendor's generic name).
std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line, name, family, model;
  auto value = [&line] {
    const auto colon = line.find(':');
    return colon == std::string::npos
               ? std::string()
               : line.substr(line.find_first_not_of(" \t", colon + 1));
  };
  // The first processor's lines end at the first empty line.
  while (std::getline(in, line) && !line.empty()) {
    if (line.rfind("model name", 0) == 0 && name.empty()) name = value();
    if (line.rfind("cpu family", 0) == 0 && family.empty()) family = value();
    if (line.rfind("model\t", 0) == 0 && model.empty()) model = value();
  }
  if (name.empty()) return "unknown";
  if (family.empty() || model.empty()) return name;
  return name + " (family " + family + ", model " + model + ")";
}

void* open(const char* path, LibraryFunctions& out) {
  void* handle = dynamic_library::open(path);
  if (handle == nullptr) {
    std::fprintf(stderr, "blockdsp_ab_compare: %s: %s\n", path,
                 dynamic_library::lastError().c_str());
    return nullptr;
  }
  const std::string missing = resolveLibraryFunctions(handle, out);
  if (!missing.empty()) {
    std::fprintf(stderr, "blockdsp_ab_compare: %s:%s\n", path, missing.c_str());
    return nullptr;
  }
  return handle;
}

double timeNs(const ab::Kernel& k, long reps) {
  const auto t0 = std::chrono::steady_clock::now();
  k(reps);
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// Calls per round so that the slower side takes about `roundNs`: doubled
// until a round is long enough to time, then scaled.
long repsFor(const ab::Case& c, double roundNs) {
  c.older(1);
  c.newer(1);
  long reps = 1;
  for (;;) {
    const double t = std::max(timeNs(c.older, reps), timeNs(c.newer, reps));
    if (t >= roundNs / 4 || reps >= (1L << 26)) {
      return std::max(1L, static_cast<long>(reps * roundNs / std::max(t, 1.0)));
    }
    reps *= 2;
  }
}

#if !defined(_WIN32)
sigjmp_buf illegalInstruction;

extern "C" void onIllegalInstruction(int) { siglongjmp(illegalInstruction, 1); }
#endif

// Whether both sides of c run on this CPU: one call each, with an illegal
// instruction caught. The library functions hold no lock and allocate
// nothing, so leaving one midway leaves nothing behind. (Windows has no
// sigaction: there every case is taken to run.)
bool runsOnThisCpu(const ab::Case& c) {
#if defined(_WIN32)
  (void)c;
  return true;
#else
  struct sigaction caught {};
  struct sigaction previous {};
  caught.sa_handler = onIllegalInstruction;
  sigemptyset(&caught.sa_mask);
  sigaction(SIGILL, &caught, &previous);
  bool ran = false;
  if (sigsetjmp(illegalInstruction, 1) == 0) {
    c.older(1);
    c.newer(1);
    ran = true;
  }
  sigaction(SIGILL, &previous, nullptr);
  return ran;
#endif
}

struct Samples {
  long reps = 0;
  std::vector<double> olderNs, newerNs, ratios;
};

// The value at fraction q of the sorted samples (nearest rank).
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const std::size_t i = static_cast<std::size_t>(q * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return usage();
  LibraryFunctions older{}, newer{};
  void* olderHandle = open(o.older, older);
  void* newerHandle = open(o.newer, newer);
  if (olderHandle == nullptr || newerHandle == nullptr) return 2;

  std::vector<ab::Case> cases;
  std::vector<std::string> notRun;
  bool matched = false;
  for (ab::Case& c : ab::buildCases(older, newer, o.cases)) {
    if (c.function.find(o.only) == std::string::npos) continue;
    matched = true;
    if (runsOnThisCpu(c)) {
      cases.push_back(c);
    } else {
      notRun.push_back(c.function + " " +
                       (c.size > 0 ? std::to_string(c.size) : "-") + " " +
                       c.layout);
    }
  }
  if (!matched) {
    std::fprintf(stderr, "blockdsp_ab_compare: no function matches '%s'\n",
                 o.only.c_str());
    return 2;
  }
  if (cases.empty()) {
    std::fprintf(stderr,
                 "blockdsp_ab_compare: no case runs on this CPU: each "
                 "runs an instruction it lacks\n");
    return 2;
  }
  std::vector<Samples> samples(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    samples[i].reps = repsFor(cases[i], o.roundNs);
  }
  for (int sweep = 0; sweep < o.sweeps; ++sweep) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const ab::Case& c = cases[i];
      Samples& s = samples[i];
      c.older(1);  // caches warm again after the other cases
      c.newer(1);
      for (int r = 0; r < o.rounds; ++r) {
        double a, b;
        // Alternate who goes first, so a drift within a round favours no
        // side.
        if ((r + sweep) % 2 == 0) {
          a = timeNs(c.older, s.reps);
          b = timeNs(c.newer, s.reps);
        } else {
          b = timeNs(c.newer, s.reps);
          a = timeNs(c.older, s.reps);
        }
        s.olderNs.push_back(a / s.reps);
        s.newerNs.push_back(b / s.reps);
        s.ratios.push_back(b / a);
      }
    }
  }

  std::printf("old: %s\nnew: %s\ncpu: %s\n", o.older, o.newer,
              cpuModel().c_str());
  if (olderHandle == newerHandle) {
    std::printf(
        "note: both are the same file, loaded once: the ratios show "
        "the noise of the measurement\n");
  }
  std::printf(
      "%d sweeps x %d paired rounds per case, each side about %.0f us "
      "a round%s\n",
      o.sweeps, o.rounds, o.roundNs / 1e3,
      o.cases.smoke ? " (smoke run: not a measurement)" : "");
  std::printf("%-19s %5s %-8s %12s %12s %8s  %s\n", "function", "size",
              "buffers", "old ns/call", "new ns/call", "new/old", "(q1 - q3)");
  int marked = 0;
  double worst = 0.0;
  std::string worstName;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ab::Case& c = cases[i];
    const Samples& s = samples[i];
    const double ratio = quantile(s.ratios, 0.5);
    const bool over = ratio > o.mark;
    marked += over;
    const std::string size = c.size > 0 ? std::to_string(c.size) : "-";
    if (ratio > worst) {
      worst = ratio;
      worstName = c.function + " " + size + " " + c.layout;
    }
    std::printf("%-19s %5s %-8s %12.4g %12.4g %8.3f  (%.3f - %.3f)%s\n",
                c.function.c_str(), size.c_str(), c.layout.c_str(),
                quantile(s.olderNs, 0.5), quantile(s.newerNs, 0.5), ratio,
                quantile(s.ratios, 0.25), quantile(s.ratios, 0.75),
                over ? "  above the mark" : "");
  }
  if (!notRun.empty()) {
    std::printf(
        "not timed, %zu cases whose code runs an instruction this "
        "CPU lacks:",
        notRun.size());
    for (const std::string& name : notRun) std::printf(" %s;", name.c_str());
    std::printf("\n");
  }
  std::printf("%d of %zu cases above %.3f; the highest ratio: %.3f (%s)\n",
              marked, cases.size(), o.mark, worst, worstName.c_str());
  return 0;
}
