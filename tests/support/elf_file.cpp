/*
 * Loads a whole 64-bit little-endian ELF file into memory and answers questions about its
 * sections, symbols and dynamic entries. The constructor copies the section headers into a list,
 * and the queries walk that list and go back to the raw bytes for table contents. Structures are
 * fetched through one bounds-checked read, so a truncated table ends a walk early instead of
 * raising an error. Section offsets locate bytes in the file, while section addresses are the
 * linked ones that relocations and symbols refer to.
 */
#include "elf_file.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace elf {

// ok_ is set as the very last step, so each early return leaves it untouched, even when some
// sections have already been stored.
ElfFile::ElfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  bytes_.assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  Elf64_Ehdr header;
  if (!read(0, header)) return;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return;
  }
  std::vector<Elf64_Shdr> raw(header.e_shnum);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (!read(header.e_shoff + i * sizeof(Elf64_Shdr), raw[i])) return;
  }
  // This also stops a file without section headers, since index 0 is not below a count of 0.
  if (header.e_shstrndx >= raw.size()) return;
  const Elf64_Shdr& names = raw[header.e_shstrndx];
  for (const Elf64_Shdr& s : raw) {
    if (names.sh_offset + s.sh_name >= bytes_.size()) return;
    const char* name = reinterpret_cast<const char*>(
        bytes_.data() + names.sh_offset + s.sh_name);
    sections_.push_back({name, s.sh_type, s.sh_addr, s.sh_offset, s.sh_size,
                         s.sh_entsize, s.sh_link});
  }
  ok_ = true;
}

template <typename T>
bool ElfFile::read(std::uint64_t offset, T& out) const {
  // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that a huge
  // offset could overflow. In a 100-byte file a 16-byte structure can be read at offset 84 but not
  // at 85.
  if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) {
    return false;
  }
  // Copying avoids a misaligned access, as a file offset need not suit T's alignment.
  std::memcpy(&out, bytes_.data() + offset, sizeof(T));
  return true;
}

// Returns the first section of that name, as a pointer into sections_.
const ElfFile::Section* ElfFile::find(const std::string& name) const {
  for (const Section& s : sections_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

bool ElfFile::hasSection(const std::string& name) const {
  return find(name) != nullptr;
}

bool ElfFile::hasSymbolTable() const { return hasSection(".symtab"); }

// Gives the raw value of the first entry with this tag; for a string tag such as DT_SONAME that is
// an offset into the string table, not the text. DT_NULL ends the table, so asking for it yields
// nullopt.
std::optional<std::uint64_t> ElfFile::dynamicEntry(std::int64_t tag) const {
  const Section* dynamic = find(".dynamic");
  if (dynamic == nullptr) return std::nullopt;
  for (std::uint64_t off = 0; off + sizeof(Elf64_Dyn) <= dynamic->size;
       off += sizeof(Elf64_Dyn)) {
    Elf64_Dyn entry;
    if (!read(dynamic->offset + off, entry) || entry.d_tag == DT_NULL) break;
    if (entry.d_tag == tag) return entry.d_un.d_val;
  }
  return std::nullopt;
}

std::vector<std::uint64_t> ElfFile::tableEntries(
    const std::string& name) const {
  std::vector<std::uint64_t> entries;
  const Section* table = find(name);
  if (table == nullptr) return entries;
  // Slots are 8 bytes wide and a shorter remainder is ignored: a size of 20 gives the slots at 0
  // and 8.
  for (std::uint64_t off = 0; off + 8 <= table->size; off += 8) {
    std::uint64_t value = 0;
    // A SHT_NOBITS section occupies no bytes in the file, so its slots start as zero.
    if (table->type != SHT_NOBITS) read(table->offset + off, value);
    // A relative relocation on this slot gives the loaded value.
    for (const Section& rela : sections_) {
      if (rela.type != SHT_RELA) continue;
      for (std::uint64_t r = 0; r + sizeof(Elf64_Rela) <= rela.size;
           r += sizeof(Elf64_Rela)) {
        Elf64_Rela entry;
        if (!read(rela.offset + r, entry)) break;
        // r_offset is compared with the slot's linked address, not its file offset: for a table at
        // 0x3000, the slot at offset 8 matches 0x3008. The addend is the value before the load
        // base is added.
        if (ELF64_R_TYPE(entry.r_info) == R_X86_64_RELATIVE &&
            entry.r_offset == table->address + off) {
          value = static_cast<std::uint64_t>(entry.r_addend);
        }
      }
    }
    entries.push_back(value);
  }
  return entries;
}

std::string ElfFile::stringAt(const Section& strings,
                              std::uint64_t offset) const {
  const std::uint64_t start = strings.offset + offset;
  if (start >= bytes_.size()) return "<bad string offset>";
  const char* text = reinterpret_cast<const char*>(bytes_.data() + start);
  // strnlen stops at the end of the file when no terminator follows.
  return std::string(text, strnlen(text, bytes_.size() - start));
}

std::vector<ElfFile::Symbol> ElfFile::symbols(std::uint32_t tableType) const {
  std::vector<Symbol> found;
  for (const Section& table : sections_) {
    // The link field is the index of the table's string section. An entry size of zero has to be
    // skipped because the loop below would never advance.
    if (table.type != tableType || table.link >= sections_.size() ||
        table.entrySize == 0) {
      continue;
    }
    const Section& strings = sections_[table.link];
    // Entry 0 is the reserved null symbol.
    for (std::uint64_t off = table.entrySize; off < table.size;
         off += table.entrySize) {
      Elf64_Sym sym;
      if (!read(table.offset + off, sym)) break;
      // Any section index other than SHN_UNDEF counts as defined, which includes absolute and
      // common symbols.
      found.push_back({stringAt(strings, sym.st_name),
                       sym.st_shndx != SHN_UNDEF, ELF64_ST_TYPE(sym.st_info),
                       ELF64_ST_BIND(sym.st_info),
                       ELF64_ST_VISIBILITY(sym.st_other)});
    }
  }
  return found;
}

std::string ElfFile::soname() const {
  // The section is found by type and its strings by link, so neither depends on section names.
  for (const Section& dynamic : sections_) {
    if (dynamic.type != SHT_DYNAMIC || dynamic.link >= sections_.size()) {
      continue;
    }
    for (std::uint64_t off = 0; off + sizeof(Elf64_Dyn) <= dynamic.size;
         off += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      if (!read(dynamic.offset + off, entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_SONAME) {
        return stringAt(sections_[dynamic.link], entry.d_un.d_val);
      }
    }
  }
  return "";
}

// Matches only a function's start address; an address inside its body gives "". When several names
// share the address, the first in section and table order wins.
std::string ElfFile::functionAt(std::uint64_t address) const {
  for (const Section& symtab : sections_) {
    if (symtab.type != SHT_SYMTAB && symtab.type != SHT_DYNSYM) continue;
    if (symtab.link >= sections_.size()) continue;
    const Section& strings = sections_[symtab.link];
    for (std::uint64_t off = 0; off + sizeof(Elf64_Sym) <= symtab.size;
         off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      if (!read(symtab.offset + off, sym)) break;
      if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value != address ||
          sym.st_shndx == SHN_UNDEF) {
        continue;
      }
      if (strings.offset + sym.st_name >= bytes_.size()) continue;
      return reinterpret_cast<const char*>(bytes_.data() + strings.offset +
                                           sym.st_name);
    }
  }
  return "";
}

}  // namespace elf
