/*
 * Reads the whole file into memory, then walks the section headers and the symbol table and
 * collects names from both. Headers and symbol records are copied out through readAt(), so a
 * truncated file ends the constructor early. In that case the name lists may be partly filled, so
 * check ok() before using them.
 */
#include "coff_file.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace coff {

namespace {

template <typename T>
bool readAt(const std::vector<char>& bytes, std::size_t offset, T& out) {
  // The first test keeps the subtraction in the second from wrapping around.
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
    // A name of exactly 8 characters has no terminating zero, hence the bounded length.
    std::string name(raw, strnlen(raw, IMAGE_SIZEOF_SHORT_NAME));
    if (!name.empty() && name[0] == '/') {
      // Offsets count from the table's start, size field included, so "/4" names the first string.
      const std::size_t at =
          strings + std::strtoul(name.c_str() + 1, nullptr, 10);
      if (at >= bytes.size()) return;
      name.assign(bytes.data() + at,
                  strnlen(bytes.data() + at, bytes.size() - at));
    }
    sections_.push_back(name);
  }
  // Symbols: a name of up to 8 bytes inline, else four zero bytes and an
  // offset into the string table; auxiliary records follow some of them.
  for (std::size_t i = 0; i < header.NumberOfSymbols; ++i) {
    IMAGE_SYMBOL symbol;
    const std::size_t at =
        std::size_t{header.PointerToSymbolTable} + i * IMAGE_SIZEOF_SYMBOL;
    if (!readAt(bytes, at, symbol)) return;
    if (symbol.SectionNumber == IMAGE_SYM_UNDEFINED &&
        symbol.StorageClass == IMAGE_SYM_CLASS_EXTERNAL) {
      std::string name;
      if (symbol.N.Name.Short != 0) {
        const char* raw = reinterpret_cast<const char*>(symbol.N.ShortName);
        name.assign(raw, strnlen(raw, sizeof symbol.N.ShortName));
      } else {
        const std::size_t offset = strings + symbol.N.Name.Long;
        if (offset >= bytes.size()) return;
        name.assign(bytes.data() + offset,
                    strnlen(bytes.data() + offset, bytes.size() - offset));
      }
      undefined_.push_back(name);
    }
    // Auxiliary records occupy symbol slots of their own. With the loop's own step, a symbol at 5
    // with 2 of them leads to 8.
    i += symbol.NumberOfAuxSymbols;
  }
  // Reached only when both tables were read to their end.
  ok_ = true;
}

}  // namespace coff
