// Reads the built library's ELF dynamic symbol table and section headers
// directly (elf_file.h) and checks the export contract: exactly the 18
// functions, global and of function type, nothing else defined (no data, no
// internal, inline or template symbols), the versioned SONAME, and no reference
// to anything the library must never call (allocation, locks, I/O, the
// floating-point environment, exceptions, destructors registered at load).
#include <elf.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "elf_file.h"
#include "exported_functions.h"
#include "forbidden_references.h"

namespace {

using DynamicSymbol = elf::ElfFile::Symbol;

struct LibraryImage {
  std::vector<DynamicSymbol> symbols;
  std::string soname;
  bool hasSymtab = false;           // false when the file is stripped
  std::vector<std::string> locals;  // names in the full symbol table
};

LibraryImage readLibrary(const char* path) {
  LibraryImage image;
  const elf::ElfFile file(path);
  if (!file.ok()) {
    ADD_FAILURE() << path << " is not a 64-bit little-endian ELF file";
    return image;
  }
  image.symbols = file.symbols(SHT_DYNSYM);
  image.soname = file.soname();
  image.hasSymtab = file.hasSymbolTable();
  for (const DynamicSymbol& s : file.symbols(SHT_SYMTAB)) {
    image.locals.push_back(s.name);
  }
  return image;
}

TEST(ExportedSymbols, ExactlyTheEighteenFunctions) {
  const LibraryImage image = readLibrary(BLOCKDSP_LIBRARY_FILE);
  ASSERT_FALSE(image.symbols.empty()) << "no dynamic symbols read";
  std::set<std::string> expected;
  for (const ExportedFunction& f : kExportedFunctions) {
    expected.insert(f.symbol);
  }
  std::set<std::string> defined;
  for (const DynamicSymbol& s : image.symbols) {
    if (!s.defined) continue;
    // Some linkers (AArch64's) put local section symbols, such as .init's,
    // in the dynamic table: no other module can bind to them.
    if (s.type == STT_SECTION && s.bind == STB_LOCAL) continue;
    defined.insert(s.name);
    EXPECT_TRUE(expected.count(s.name)) << "exports " << s.name;
    EXPECT_EQ(s.type, STT_FUNC) << s.name << " is not a function";
    EXPECT_EQ(s.bind, STB_GLOBAL) << s.name << " is not a global symbol";
    EXPECT_EQ(s.visibility, STV_DEFAULT) << s.name;
  }
  for (const ExportedFunction& f : kExportedFunctions) {
    EXPECT_TRUE(defined.count(f.symbol))
        << f.declaration << " (" << f.symbol << ") is not exported";
  }
}

TEST(ExportedSymbols, VersionedSoname) {
  EXPECT_EQ(readLibrary(BLOCKDSP_LIBRARY_FILE).soname, "libblockdsp.so.1");
}

// Nothing forbidden (forbidden_references.h) among the undefined symbols
// the library references.
TEST(ExportedSymbols, ReferencesNothingForbidden) {
  for (const DynamicSymbol& s : readLibrary(BLOCKDSP_LIBRARY_FILE).symbols) {
    if (s.defined) continue;
    for (const char* prefix : kForbiddenReferences) {
      EXPECT_NE(s.name.rfind(prefix, 0), 0u)
          << "the library references " << s.name;
    }
  }
}

// Loading runs none of the library's code: the compilers name the function
// that runs a source file's global constructors _GLOBAL__sub_I_<file>, so
// none may exist. (Only visible while the file keeps its symbol table.)
TEST(ExportedSymbols, NoGlobalConstructors) {
  const LibraryImage image = readLibrary(BLOCKDSP_LIBRARY_FILE);
  if (!image.hasSymtab) GTEST_SKIP() << "the library file is stripped";
  for (const std::string& name : image.locals) {
    EXPECT_NE(name.rfind("_GLOBAL__sub_I_", 0), 0u)
        << "a global object is constructed at load time: " << name;
  }
}

}  // namespace
