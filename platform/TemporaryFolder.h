#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// For the platform's tests only.

namespace platform {

/// A folder of the test's own under the temporary folder, removed with its content when the
/// object goes; path() is empty where none could be made. The name is drawn at random and the
/// folder made only where nothing has that name yet, so that tests run side by side, and their
/// children, never share one.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    if (failed) return;
    std::random_device device;
    std::mt19937_64 draw(
        (static_cast<unsigned long long>(device()) << 32) ^ device() ^
        static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path folder =
          base / ("platform-test-" + std::to_string(draw() % 1000000000000ULL));
      if (std::filesystem::create_directory(folder, failed)) {
        const std::u8string name = folder.generic_u8string();
        path_.assign(name.begin(), name.end());
        return;
      }
      if (failed) return;  // not a name taken, but a folder that cannot be made at all
    }
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) {
      const std::filesystem::path folder(std::u8string(path_.begin(), path_.end()));
#ifdef _WIN32
      // A file with the read-only attribute, which tests give files, cannot be removed.
      for (auto entry = std::filesystem::recursive_directory_iterator(folder, ignored);
           !ignored && entry != std::filesystem::recursive_directory_iterator();
           entry.increment(ignored)) {
        std::error_code kept;
        std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, kept);
      }
#endif
      std::filesystem::remove_all(folder, ignored);
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  /// The folder's name in UTF-8, its separators '/', which every system here reads.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace platform
