// Loading the library runs none of its own code: its file holds no
// initialiser or finaliser beyond the ones the toolchain's start files add
// to every shared library (frame_dummy and __do_global_dtors_aux from
// crtbegin, _init and _fini from crti/crtn), and none of the library's own
// object files carries an init or fini section at all. On Windows, where
// every DLL's entry point is the C runtime's, the library's COFF objects
// must carry no constructor, destructor or TLS callback sections.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "coff_file.h"
#else
#include <elf.h>

#include "elf_file.h"
#endif

namespace {

std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

#if !defined(_WIN32)

using elf::ElfFile;

const std::set<std::string> kToolchainInitialisers = {"frame_dummy"};
const std::set<std::string> kToolchainFinalisers = {"__do_global_dtors_aux"};
const char* const kInitSections[] = {".init_array", ".preinit_array", ".ctors",
                                     ".init",       ".fini_array",    ".dtors",
                                     ".fini"};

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
// On Windows the load-time code of a DLL is its entry point, the C
// runtime's DllMainCRTStartup, which runs the constructors listed in the
// .ctors sections (GCC) or .CRT$XC* sections (MSVC, Clang) and the TLS
// callbacks (.CRT$XL*) of its objects. None of the library's objects may
// have any of them.
const char* const kInitSectionPrefixes[] = {
    ".ctors",  ".dtors",  ".CRT$XC",     ".CRT$XI",     ".CRT$XL",
    ".CRT$XP", ".CRT$XT", ".init_array", ".fini_array", ".tls"};

bool isInitSection(const std::string& name) {
  for (const char* prefix : kInitSectionPrefixes) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(InitSections, LibraryFilesHaveOnlyTheToolchainsEntries) {
  GTEST_SKIP() << "a DLL's entry point is the C runtime's DllMainCRTStartup "
                  "in every DLL; its constructor lists are checked in the "
                  "library's objects instead";
}

TEST(InitSections, LibraryObjectsHaveNoInitOrFiniSections) {
  const std::vector<std::string> objects = linesOf(BLOCKDSP_LIBRARY_OBJECTS);
  ASSERT_FALSE(objects.empty());
  for (const std::string& path : objects) {
    const coff::CoffFile object(path);
    ASSERT_TRUE(object.ok()) << path;
    ASSERT_FALSE(object.sections().empty()) << path;
    for (const std::string& section : object.sections()) {
      EXPECT_FALSE(isInitSection(section)) << path << " has " << section;
    }
  }
}

// An object with a global constructor is caught, so the check above can
// fail.
TEST(InitSections, AnObjectWithAConstructorIsCaught) {
  const std::vector<std::string> objects = linesOf(INITIALISER_SAMPLE_OBJECTS);
  ASSERT_EQ(objects.size(), 1u);
  const coff::CoffFile object(objects[0]);
  ASSERT_TRUE(object.ok());
  bool caught = false;
  for (const std::string& section : object.sections()) {
    caught = caught || isInitSection(section);
  }
  EXPECT_TRUE(caught);
}
#endif

}  // namespace
