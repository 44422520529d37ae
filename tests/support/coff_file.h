// A read-only look into a COFF object file, as MinGW-w64 and MSVC compile
// for Windows: the names of its sections and of the symbols it needs from
// elsewhere.
#ifndef BLOCKDSP_TESTS_COFF_FILE_H
#define BLOCKDSP_TESTS_COFF_FILE_H

#include <string>
#include <vector>

namespace coff {

class CoffFile {
 public:
  // Reads the file's headers; ok() is false if it is missing or not an
  // x86-64 COFF object.
  explicit CoffFile(const std::string& path);

  bool ok() const { return ok_; }
  // Section names, long ones ("/N") read from the string table.
  const std::vector<std::string>& sections() const { return sections_; }
  // External symbols the object references but does not define.
  const std::vector<std::string>& undefinedSymbols() const {
    return undefined_;
  }

 private:
  bool ok_ = false;
  std::vector<std::string> sections_;
  std::vector<std::string> undefined_;
};

}  // namespace coff

#endif
