// Work the host starts on threads of its own as its first step, beside building the application
// object and the window and loading the application library: the parts of the first page's way
// that wait on the system, not on the window.
#pragma once

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace brivel {

// Begins opening the secure store's session (Linux: the Secret Service's key exchange); false
// where the host opens none. Once per process; the opening may outlive the caller.
bool startSecureStoreSessionOpening();
// Calls `opened(context)` once the opening begun above ended (from its thread, or at once here
// when it already has or none was begun).
void whenSecureStoreSessionOpened(void (*opened)(void* context), void* context);

// Reads the font configuration (Linux: fontconfig's files and caches, which the first font query
// reads otherwise) on a thread of its own from its construction. finish() waits for it: call it
// before any font is asked for, so that Qt finds the configuration made instead of making its own.
class FontConfigurationReading {
 public:
  FontConfigurationReading();
  ~FontConfigurationReading() { finish(); }
  FontConfigurationReading(const FontConfigurationReading&) = delete;
  FontConfigurationReading& operator=(const FontConfigurationReading&) = delete;

  void finish();

 private:
  std::thread reading_;
};

// Loads the libraries the application library at `path` needs (Linux: its DT_NEEDED entries), on
// a thread of its own from its construction, while the application object and the window are
// made: what the library's own load then finds loaded it only counts. finish() waits for it; the
// loaded libraries stay. Does nothing where the library names a search path of its own, since
// its needs might then be found elsewhere than from here.
class LibraryDependencyLoading {
 public:
  explicit LibraryDependencyLoading(std::string path);
  ~LibraryDependencyLoading() { finish(); }
  LibraryDependencyLoading(const LibraryDependencyLoading&) = delete;
  LibraryDependencyLoading& operator=(const LibraryDependencyLoading&) = delete;

  void finish();

 private:
  std::thread loading_;
};

// Once the library holding `symbol` is loaded and relocated: its relocation table (DT_RELA, which
// the loader reads once at the load; lazy binding reads DT_JMPREL) leaves the process's memory.
// Only whole pages inside a segment that is neither writable nor executable: they were never
// written, so a later read would find them again in the file. Returns the bytes given back.
size_t releaseRelocationTable(const void* symbol);

// The libraries the ELF shared library at `path` names as needed, in its order; empty when it
// cannot be read, is not a 64-bit ELF file of this machine's byte order, or names a search path
// (DT_RUNPATH, DT_RPATH).
std::vector<std::string> neededLibraries(const std::string& path);

}  // namespace brivel
