// Not part of the library: an object file with a global constructor, which
// the init-section test must recognise.
#include <cstdio>

namespace {

struct Announces {
  Announces() { std::puts("constructed"); }
};

Announces g_announces;

}  // namespace
