#include "TestSystem.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace test_system {
namespace {

namespace fs = std::filesystem;

// A path from its UTF-8 name, on every system.
fs::path PathOf(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

TestFolder::TestFolder(std::string_view stem) {
  // CTest runs test programs side by side, so each folder's name is drawn, not counted.
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path folder = base / (std::string(stem) + "-" + std::to_string(random()));
    std::error_code failed;
    if (fs::create_directory(folder, failed)) {
      path_ = fs::canonical(folder, failed).generic_string();
      if (failed) path_ = folder.generic_string();
    }
  }
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace test_system
