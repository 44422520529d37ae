// The version macros of blockdsp.h against the project version the build
// was configured with (passed in as PROJECT_MAJOR, _MINOR and _PATCH).
#include <gtest/gtest.h>

#include "blockdsp.h"

// Hosts test the macros in #if: each must be an integer the preprocessor
// evaluates.
#if !defined(BLOCKDSP_VERSION_MAJOR) || !defined(BLOCKDSP_VERSION_MINOR) || \
    !defined(BLOCKDSP_VERSION_PATCH)
#error "blockdsp.h lacks a version macro"
#endif
#if BLOCKDSP_VERSION_MAJOR < 0 || BLOCKDSP_VERSION_MINOR < 0 || \
    BLOCKDSP_VERSION_PATCH < 0
#error "a version macro of blockdsp.h is negative"
#endif

namespace {

TEST(VersionMacros, MatchTheProjectVersion) {
  EXPECT_EQ(BLOCKDSP_VERSION_MAJOR, PROJECT_MAJOR);
  EXPECT_EQ(BLOCKDSP_VERSION_MINOR, PROJECT_MINOR);
  EXPECT_EQ(BLOCKDSP_VERSION_PATCH, PROJECT_PATCH);
}

}  // namespace
