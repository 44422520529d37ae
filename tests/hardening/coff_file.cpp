/*
 * Collects the section names of an x86-64 COFF object by loading the whole file and walking its
 * headers in memory. A header or name that lies outside the file ends the walk early and can leave
 * a partial list, so the names are complete only once ok_ is set at the end.
 */
#include "coff_file.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hardening {

namespace {

template <typename T>
bool readAt(const std::vector<char>& bytes, std::size_t offset, T& out) {
  // The offset is tested first because the unsigned subtraction would wrap past the end. With 10
  // bytes, a 4-byte read at 8 fails, as only 2 are left.
  if (offset > bytes.size() || bytes.size() - offset < sizeof out) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof out);
  return true;
}

}  // namespace

CoffFile::CoffFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  IMAGE_FILE_HEADER header;
  if (!readAt(bytes, 0, header) || header.Machine != IMAGE_FILE_MACHINE_AMD64) {
    return;
  }
  // The string table follows the symbol table; its first four bytes hold
  // its own size.
  const std::size_t strings =
      std::size_t{header.PointerToSymbolTable} +
      std::size_t{header.NumberOfSymbols} * IMAGE_SIZEOF_SYMBOL;
  const std::size_t first = sizeof header + header.SizeOfOptionalHeader;
  for (unsigned i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER section;
    if (!readAt(bytes, first + i * sizeof section, section)) return;
    const char* raw = reinterpret_cast<const char*>(section.Name);
    // A name of exactly eight characters has no terminator, so the length is bounded.
    std::string name(raw, strnlen(raw, IMAGE_SIZEOF_SHORT_NAME));
    // A longer name is stored as a slash and a decimal offset into the string table: "/4" means
    // the string just after the size field.
    if (!name.empty() && name[0] == '/') {
      const std::size_t at =
          strings + std::strtoul(name.c_str() + 1, nullptr, 10);
      if (at >= bytes.size()) return;
      name.assign(bytes.data() + at,
                  strnlen(bytes.data() + at, bytes.size() - at));
    }
    sections_.push_back(name);
  }
  ok_ = true;
}

}  // namespace hardening
