/*
 * Makes a uniquely named directory under the system's temporary path and deletes it, with its
 * contents, when the object is destroyed.
 */
#include "scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

ScratchDir::ScratchDir() {
  const std::string pattern =
      (std::filesystem::temp_directory_path() / "blockdsp-filter-XXXXXX")
          .string();
  // mkdtemp() writes the chosen name over the X's, so it needs a writable copy ending in a null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("cannot create a scratch directory");
  }
  path_ = name.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Restores access a test took away, which could block the removal.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> ScratchDir::entries() const { return entries("."); }

std::set<std::string> ScratchDir::entries(
    const std::string& subdirectory) const {
  std::set<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(path_ + "/" + subdirectory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}
