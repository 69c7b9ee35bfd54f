// What every seed-corpus generator shares: the output folder, the count of files written, and
// writing one seed file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmora::fuzz_corpus {

inline std::string gFolder;
inline int gWritten = 0;

// Writes `bytes` as gFolder/name; a failed write is reported on stderr and not counted.
inline void Save(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = gFolder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    if (f) std::fclose(f);
    return;
  }
  std::fclose(f);
  ++gWritten;
}

inline void SaveText(const std::string& name, const std::string& text) {
  Save(name, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace velmora::fuzz_corpus
