// A read-only look into a 64-bit little-endian ELF file (a shared library
// or an object file): its sections, symbols and dynamic entries, and the
// code addresses its init and fini tables hold.
#ifndef BLOCKDSP_TESTS_ELF_FILE_H
#define BLOCKDSP_TESTS_ELF_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace elf {

class ElfFile {
 public:
  // Reads the whole file; ok() is false if it is missing or not ELF64.
  explicit ElfFile(const std::string& path);

  bool ok() const { return ok_; }
  bool hasSection(const std::string& name) const;
  bool hasSymbolTable() const;

  // The value of a dynamic entry (DT_INIT, DT_PREINIT_ARRAY, ...), if any.
  std::optional<std::uint64_t> dynamicEntry(std::int64_t tag) const;

  // The function addresses a table section (.init_array, .fini_array,
  // .preinit_array, .ctors, .dtors) holds once loaded at address 0: the
  // addends of the relative relocations that fill it, or its contents where
  // no relocation applies.
  std::vector<std::uint64_t> tableEntries(const std::string& section) const;

  // The name of the function symbol at exactly this address, or "".
  std::string functionAt(std::uint64_t address) const;

  struct Symbol {
    std::string name;
    bool defined;    // not SHN_UNDEF
    int type;        // STT_*
    int bind;        // STB_*
    int visibility;  // STV_*
  };
  // The entries of every table of this type (SHT_DYNSYM or SHT_SYMTAB),
  // without the reserved null entry.
  std::vector<Symbol> symbols(std::uint32_t tableType) const;

  // The DT_SONAME string, or "" without one.
  std::string soname() const;

 private:
  struct Section {
    std::string name;
    std::uint32_t type;
    std::uint64_t address, offset, size, entrySize;
    std::uint32_t link;
  };
  const Section* find(const std::string& name) const;
  template <typename T>
  bool read(std::uint64_t offset, T& out) const;
  std::string stringAt(const Section& strings, std::uint64_t offset) const;

  bool ok_ = false;
  std::vector<unsigned char> bytes_;
  std::vector<Section> sections_;
};

}  // namespace elf

#endif
