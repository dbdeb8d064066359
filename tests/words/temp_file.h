#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>

namespace contaparole::testing {

// A private folder under /tmp, removed with everything in it.
class TTempDir {
 public:
  TTempDir() {
    char pattern[] = "/tmp/contaparole-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

  // Writes `bytes` exactly into a file of this folder; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::string path_;
};

}  // namespace contaparole::testing
