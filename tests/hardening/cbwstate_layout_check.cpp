// Hosts allocate CBWState themselves, so its layout is part of the ABI:
// thirteen floats (five coefficients, then x1, x2, y1, y2 of each channel)
// followed by one int, 56 bytes, aligned as a float. Any change here breaks
// every host built against an earlier header.
#include <cstddef>
#include <type_traits>

#include "blockdsp.h"

namespace {

static_assert(std::is_standard_layout_v<CBWState>);
static_assert(std::is_trivially_copyable_v<CBWState>);
static_assert(!std::is_polymorphic_v<CBWState>);
static_assert(sizeof(float) == 4 && sizeof(int) == 4);

static_assert(sizeof(CBWState) == 56);
static_assert(alignof(CBWState) == 4);
static_assert(sizeof(CBWState::Channel) == 16);
static_assert(alignof(CBWState::Channel) == 4);

static_assert(offsetof(CBWState, a0) == 0);
static_assert(offsetof(CBWState, a1) == 4);
static_assert(offsetof(CBWState, a2) == 8);
static_assert(offsetof(CBWState, b1) == 12);
static_assert(offsetof(CBWState, b2) == 16);
static_assert(offsetof(CBWState, hist) == 20);
static_assert(sizeof(CBWState::hist) == 32);
static_assert(offsetof(CBWState, tailFrames) == 52);

static_assert(offsetof(CBWState::Channel, x1) == 0);
static_assert(offsetof(CBWState::Channel, x2) == 4);
static_assert(offsetof(CBWState::Channel, y1) == 8);
static_assert(offsetof(CBWState::Channel, y2) == 12);

static_assert(std::is_same_v<decltype(CBWState::a0), float>);
static_assert(std::is_same_v<decltype(CBWState::b2), float>);
static_assert(std::is_same_v<decltype(CBWState::hist), CBWState::Channel[2]>);
static_assert(std::is_same_v<decltype(CBWState::Channel::x1), float>);
static_assert(std::is_same_v<decltype(CBWState::Channel::y2), float>);
static_assert(std::is_same_v<decltype(CBWState::tailFrames), int>);

}  // namespace
