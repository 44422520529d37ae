// Reads the built library's ELF dynamic symbol table and section headers
// directly and checks the export contract: exactly the 18 functions,
// global and of function type, nothing else defined (no data, no internal,
// inline or template symbols), the versioned SONAME, and no reference to
// anything the library must never call (allocation, locks, I/O, the
// floating-point environment, exceptions, destructors registered at load).
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "exported_functions.h"
#include "forbidden_references.h"

namespace {

struct DynamicSymbol {
  std::string name;
  bool defined;
  int type;
  int bind;
  int visibility;
};

struct LibraryImage {
  std::vector<DynamicSymbol> symbols;
  std::string soname;
  bool hasSymtab = false;           // false when the file is stripped
  std::vector<std::string> locals;  // names in the full symbol table
};

template <typename T>
T readAt(const std::vector<char>& file, std::size_t offset) {
  T value;
  if (offset + sizeof value > file.size()) {
    ADD_FAILURE() << "truncated ELF file";
    std::memset(&value, 0, sizeof value);
    return value;
  }
  std::memcpy(&value, file.data() + offset, sizeof value);
  return value;
}

std::string stringAt(const std::vector<char>& file, std::size_t offset) {
  if (offset >= file.size()) return "<bad string offset>";
  return std::string(file.data() + offset,
                     strnlen(file.data() + offset, file.size() - offset));
}

LibraryImage readLibrary(const char* path) {
  LibraryImage image;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  const auto header = readAt<Elf64_Ehdr>(file, 0);
  if (file.size() < sizeof header ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    ADD_FAILURE() << path << " is not a 64-bit ELF file";
    return image;
  }
  std::vector<Elf64_Shdr> sections;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    sections.push_back(readAt<Elf64_Shdr>(
        file, header.e_shoff + std::size_t{i} * header.e_shentsize));
  }
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    if (section.sh_type == SHT_DYNSYM) {
      // Entry 0 is the reserved null symbol.
      for (std::size_t off = section.sh_entsize; off < section.sh_size;
           off += section.sh_entsize) {
        const auto sym = readAt<Elf64_Sym>(file, section.sh_offset + off);
        image.symbols.push_back(
            {stringAt(file, strings.sh_offset + sym.st_name),
             sym.st_shndx != SHN_UNDEF, ELF64_ST_TYPE(sym.st_info),
             ELF64_ST_BIND(sym.st_info), ELF64_ST_VISIBILITY(sym.st_other)});
      }
    } else if (section.sh_type == SHT_SYMTAB) {
      image.hasSymtab = true;
      for (std::size_t off = section.sh_entsize; off < section.sh_size;
           off += section.sh_entsize) {
        const auto sym = readAt<Elf64_Sym>(file, section.sh_offset + off);
        image.locals.push_back(stringAt(file, strings.sh_offset + sym.st_name));
      }
    } else if (section.sh_type == SHT_DYNAMIC) {
      for (std::size_t off = 0; off < section.sh_size;
           off += sizeof(Elf64_Dyn)) {
        const auto entry = readAt<Elf64_Dyn>(file, section.sh_offset + off);
        if (entry.d_tag == DT_SONAME) {
          image.soname = stringAt(file, strings.sh_offset + entry.d_un.d_val);
        }
      }
    }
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
