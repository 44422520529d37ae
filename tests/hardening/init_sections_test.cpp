// Loading the library runs none of its own code: its file holds no
// initialiser or finaliser beyond the ones the toolchain's start files add
// to every shared library (frame_dummy and __do_global_dtors_aux from
// crtbegin, _init and _fini from crti/crtn), and none of the library's own
// object files carries an init or fini section at all.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <elf.h>

#include "elf_file.h"
#endif

namespace {

#if !defined(_WIN32)

using hardening::ElfFile;

const std::set<std::string> kToolchainInitialisers = {"frame_dummy"};
const std::set<std::string> kToolchainFinalisers = {"__do_global_dtors_aux"};
const char* const kInitSections[] = {".init_array", ".preinit_array", ".ctors",
                                     ".init",       ".fini_array",    ".dtors",
                                     ".fini"};

std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Every entry of a table must be one of the toolchain's functions (the
// .ctors/.dtors sentinels 0 and -1 aside).
void expectOnly(const ElfFile& elf, const std::string& section,
                const std::set<std::string>& allowed) {
  for (std::uint64_t address : elf.tableEntries(section)) {
    if (address == 0 || address == ~0ull) continue;
    const std::string name = elf.functionAt(address);
    EXPECT_TRUE(allowed.count(name) == 1)
        << section << " entry 0x" << std::hex << address << " is '" << name
        << "', not the toolchain's";
  }
}

// The baseline copy of the library, and the x86-64-v3 copy if built.
const std::vector<std::string> kLibraryFiles = linesOf(BLOCKDSP_LIBRARY_FILES);

void expectOnlyToolchainEntries(const std::string& path) {
  SCOPED_TRACE(path);
  const ElfFile lib(path);
  ASSERT_TRUE(lib.ok());
  ASSERT_TRUE(lib.hasSymbolTable()) << "needs an unstripped library";
  // The check resolves entries to names; make sure it sees the toolchain's.
  ASSERT_FALSE(lib.tableEntries(".init_array").empty());
  EXPECT_EQ(lib.functionAt(lib.tableEntries(".init_array")[0]), "frame_dummy");

  expectOnly(lib, ".init_array", kToolchainInitialisers);
  expectOnly(lib, ".ctors", kToolchainInitialisers);
  expectOnly(lib, ".fini_array", kToolchainFinalisers);
  expectOnly(lib, ".dtors", kToolchainFinalisers);
  EXPECT_FALSE(lib.dynamicEntry(DT_PREINIT_ARRAY).has_value());
  if (auto init = lib.dynamicEntry(DT_INIT)) {
    EXPECT_EQ(lib.functionAt(*init), "_init");
  }
  if (auto fini = lib.dynamicEntry(DT_FINI)) {
    EXPECT_EQ(lib.functionAt(*fini), "_fini");
  }
}

TEST(InitSections, LibraryFilesHaveOnlyTheToolchainsEntries) {
  ASSERT_FALSE(kLibraryFiles.empty());
  for (const std::string& path : kLibraryFiles) {
    expectOnlyToolchainEntries(path);
  }
}

TEST(InitSections, LibraryObjectsHaveNoInitOrFiniSections) {
  const std::vector<std::string> objects = linesOf(BLOCKDSP_LIBRARY_OBJECTS);
  ASSERT_FALSE(objects.empty());
  for (const std::string& path : objects) {
    const ElfFile object(path);
    ASSERT_TRUE(object.ok()) << path;
    for (const char* section : kInitSections) {
      EXPECT_FALSE(object.hasSection(section)) << path << " has " << section;
    }
  }
}

// An object with a global constructor is caught, so the check above can
// fail.
TEST(InitSections, AnObjectWithAConstructorIsCaught) {
  const std::vector<std::string> objects = linesOf(INITIALISER_SAMPLE_OBJECTS);
  ASSERT_EQ(objects.size(), 1u);
  const ElfFile object(objects[0]);
  ASSERT_TRUE(object.ok());
  EXPECT_TRUE(object.hasSection(".init_array"));
}

#else
TEST(InitSections, LibraryFilesHaveOnlyTheToolchainsEntries) {
  GTEST_SKIP() << "a DLL has no ELF init sections: its entry point is the "
                  "C runtime's DllMainCRTStartup, which every DLL has";
}
#endif

}  // namespace
