// Prints the digests of the current library in the form of
// expected_digests.inc. Run it only when output bits change on purpose.
#include <cinttypes>
#include <cstdio>

#include "workload.h"

int main() {
  using namespace determinism;
  std::printf("// Digests of the fixed workload; regenerate with\n");
  std::printf("// determinism_print_digests > expected_digests.inc\n");
  std::printf("constexpr std::uint64_t kExpectedDesign = 0x%016" PRIx64
              "ull;\n",
              designDigest());
  std::printf("constexpr std::uint64_t kExpected[%d][%d] = {\n", kFunctionCount,
              kRoundingCount);
  for (int f = 0; f < kFunctionCount; ++f) {
    std::printf("    {");
    for (int r = 0; r < kRoundingCount; ++r) {
      std::printf("0x%016" PRIx64 "ull%s",
                  processingDigest(static_cast<Function>(f), r),
                  r + 1 < kRoundingCount ? ", " : "");
    }
    std::printf("},  // %s\n", functionName(static_cast<Function>(f)));
  }
  std::printf("};\n");
  return 0;
}
