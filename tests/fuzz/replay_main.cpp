// Outside the fuzz preset a fuzz target is this program: it runs the target's entry once for
// every file under the directories (or the files) it is given, so the seed corpus replays under
// the sanitizers of an ordinary test build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void runOne(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  // Weak: null unless the target defines it (g++ warns where it sees the definition).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Waddress"
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
#pragma GCC diagnostic pop
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (!entry.is_regular_file()) continue;
        runOne(entry.path());
        ++files;
      }
    } else {
      runOne(path);
      ++files;
    }
  }
  std::printf("replayed %d inputs\n", files);
  return files > 0 ? 0 : 1;
}
