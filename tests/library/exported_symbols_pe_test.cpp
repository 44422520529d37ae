// Reads the built DLL's PE export and import directories directly and
// checks the export contract: exactly the 18 functions, exported by name
// (no ordinal-only entry, no forwarder, nothing that is not code), the
// DLL's own name, and imports from system DLLs only, so that the file runs
// on any Windows without the compiler's runtime DLLs beside it. What the
// library's code references is read from its COFF objects.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "coff_file.h"
#include "exported_functions.h"
#include "forbidden_references.h"

namespace {

struct Export {
  std::string name;
  bool code;       // the address lies in an executable section
  bool forwarder;  // the address lies in the export directory itself
};

struct DllImage {
  bool ok = false;
  std::string name;                  // the export directory's DLL name
  std::vector<Export> exports;       // by name
  unsigned functionCount = 0;        // every exported address, named or not
  std::vector<std::string> imports;  // the DLLs it imports from
};

class PeReader {
 public:
  explicit PeReader(const char* path) {
    std::ifstream in(path, std::ios::binary);
    file_.assign(std::istreambuf_iterator<char>(in),
                 std::istreambuf_iterator<char>());
  }

  template <typename T>
  bool read(std::size_t offset, T& out) const {
    if (offset > file_.size() || file_.size() - offset < sizeof out) {
      return false;
    }
    std::memcpy(&out, file_.data() + offset, sizeof out);
    return true;
  }

  bool readHeaders() {
    IMAGE_DOS_HEADER dos;
    if (!read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
    IMAGE_NT_HEADERS64 nt;
    const std::size_t ntOffset = static_cast<std::size_t>(dos.e_lfanew);
    if (!read(ntOffset, nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
      return false;
    }
    nt_ = nt;
    const std::size_t first = ntOffset +
                              offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                              nt.FileHeader.SizeOfOptionalHeader;
    for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      if (!read(first + i * sizeof section, section)) return false;
      sections_.push_back(section);
    }
    return true;
  }

  const IMAGE_DATA_DIRECTORY& directory(int index) const {
    return nt_.OptionalHeader.DataDirectory[index];
  }

  const IMAGE_SECTION_HEADER* sectionOf(DWORD rva) const {
    for (const IMAGE_SECTION_HEADER& s : sections_) {
      const DWORD size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) return &s;
    }
    return nullptr;
  }

  // The file offset of a relative virtual address, or 0 if none maps it.
  std::size_t offsetOf(DWORD rva) const {
    const IMAGE_SECTION_HEADER* s = sectionOf(rva);
    if (s == nullptr) return 0;
    return s->PointerToRawData + (rva - s->VirtualAddress);
  }

  std::string stringAt(DWORD rva) const {
    const std::size_t offset = offsetOf(rva);
    if (offset == 0 || offset >= file_.size()) return "<bad name address>";
    return std::string(file_.data() + offset,
                       strnlen(file_.data() + offset, file_.size() - offset));
  }

 private:
  std::vector<char> file_;
  IMAGE_NT_HEADERS64 nt_{};
  std::vector<IMAGE_SECTION_HEADER> sections_;
};

DllImage readDll(const char* path) {
  DllImage image;
  PeReader pe(path);
  if (!pe.readHeaders()) {
    ADD_FAILURE() << path << " is not a 64-bit PE file";
    return image;
  }
  const IMAGE_DATA_DIRECTORY& exports =
      pe.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  IMAGE_EXPORT_DIRECTORY dir;
  if (exports.VirtualAddress == 0 ||
      !pe.read(pe.offsetOf(exports.VirtualAddress), dir)) {
    ADD_FAILURE() << path << " has no export directory";
    return image;
  }
  image.name = pe.stringAt(dir.Name);
  image.functionCount = dir.NumberOfFunctions;
  for (DWORD i = 0; i < dir.NumberOfNames; ++i) {
    DWORD nameRva = 0, functionRva = 0;
    WORD index = 0;
    if (!pe.read(pe.offsetOf(dir.AddressOfNames) + 4 * i, nameRva) ||
        !pe.read(pe.offsetOf(dir.AddressOfNameOrdinals) + 2 * i, index) ||
        !pe.read(pe.offsetOf(dir.AddressOfFunctions) + 4 * index,
                 functionRva)) {
      ADD_FAILURE() << "truncated export directory";
      return image;
    }
    const IMAGE_SECTION_HEADER* section = pe.sectionOf(functionRva);
    Export e;
    e.name = pe.stringAt(nameRva);
    e.code = section != nullptr &&
             (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
    e.forwarder = functionRva >= exports.VirtualAddress &&
                  functionRva - exports.VirtualAddress < exports.Size;
    image.exports.push_back(e);
  }
  const IMAGE_DATA_DIRECTORY& imports =
      pe.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (imports.VirtualAddress != 0) {
    const std::size_t first = pe.offsetOf(imports.VirtualAddress);
    for (std::size_t i = 0;; ++i) {
      IMAGE_IMPORT_DESCRIPTOR d;
      if (!pe.read(first + i * sizeof d, d)) {
        ADD_FAILURE() << "truncated import directory";
        break;
      }
      if (d.Name == 0) break;  // the all-zero entry that ends the table
      image.imports.push_back(pe.stringAt(d.Name));
    }
  }
  image.ok = true;
  return image;
}

std::string lowercase(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(ExportedSymbols, ExactlyTheEighteenFunctions) {
  const DllImage image = readDll(BLOCKDSP_LIBRARY_FILE);
  ASSERT_TRUE(image.ok);
  std::set<std::string> expected;
  for (const ExportedFunction& f : kExportedFunctions) {
    expected.insert(f.symbol);
  }
  std::set<std::string> exported;
  for (const Export& e : image.exports) {
    exported.insert(e.name);
    EXPECT_TRUE(expected.count(e.name)) << "exports " << e.name;
    EXPECT_TRUE(e.code) << e.name << " is not a function";
    EXPECT_FALSE(e.forwarder) << e.name << " is forwarded to another DLL";
  }
  EXPECT_EQ(image.exports.size(), exported.size())
      << "a name is exported twice";
  EXPECT_EQ(image.functionCount, image.exports.size())
      << "something is exported by ordinal only";
  for (const ExportedFunction& f : kExportedFunctions) {
    EXPECT_TRUE(exported.count(f.symbol))
        << f.declaration << " (" << f.symbol << ") is not exported";
  }
}

TEST(ExportedSymbols, DllName) {
  EXPECT_EQ(readDll(BLOCKDSP_LIBRARY_FILE).name, "libblockdsp.dll");
}

// The compiler's runtime (libstdc++, libgcc, winpthreads) is linked in, so
// the DLL imports only from DLLs that are part of Windows itself.
TEST(ExportedSymbols, ImportsOnlySystemDlls) {
  const DllImage image = readDll(BLOCKDSP_LIBRARY_FILE);
  ASSERT_TRUE(image.ok);
  const std::set<std::string> kSystem = {"kernel32.dll", "msvcrt.dll"};
  ASSERT_FALSE(image.imports.empty()) << "no import directory read";
  for (const std::string& dll : image.imports) {
    EXPECT_TRUE(kSystem.count(lowercase(dll)) ||
                lowercase(dll).rfind("api-ms-win-", 0) == 0)
        << "the DLL needs " << dll;
  }
}

// The DLL's import table cannot show what the library's code calls: the C
// runtime's start-up code linked into every DLL imports calloc, free and
// abort itself. The library's own objects show it: none of them references
// anything forbidden (forbidden_references.h).
TEST(ExportedSymbols, ReferencesNothingForbidden) {
  std::ifstream list(BLOCKDSP_LIBRARY_OBJECTS);
  std::vector<std::string> objects;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) objects.push_back(line);
  }
  ASSERT_FALSE(objects.empty());
  std::size_t references = 0;
  for (const std::string& path : objects) {
    const coff::CoffFile object(path);
    ASSERT_TRUE(object.ok()) << path;
    for (const std::string& name : object.undefinedSymbols()) {
      ++references;
      for (const char* prefix : kForbiddenReferences) {
        EXPECT_NE(name.rfind(prefix, 0), 0u) << path << " references " << name;
      }
    }
  }
  // The designs call the C library's tan and cos, so references are read.
  EXPECT_GT(references, 0u) << "no undefined symbol read at all";
}

}  // namespace
