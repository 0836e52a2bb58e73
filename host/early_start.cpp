/*
 * Moves slow start-up work onto other threads: opening the secret service session, making the
 * default font configuration, and loading a library's dependencies ahead of it. The session
 * opening is detached and reports through callbacks queued under a mutex, while the other two are
 * objects whose finish() joins their thread. ELF data is read twice for different ends: from the
 * file, to learn the needed names before the load, and from the loaded image, to give the
 * relocation table's pages back afterwards. Outside Linux the same functions exist but start
 * nothing.
 */
#include "host/early_start.h"

#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "channel/secret_service_session.h"
#include "channel/startup_trace.h"

namespace brivel {
namespace {

// The mutex guards `opened` and `waiting` together: a callback is either queued before the flag
// turns true or finds it true, so none is lost between the two.
struct SessionOpening {
  std::mutex mutex;
  bool opened = false;
  std::vector<std::pair<void (*)(void*), void*>> waiting;
};

// Never freed: the opening's thread is detached (a keyring that never answers must not hold up
// the end of the process) and may still use it while the process ends.
SessionOpening* sessionOpening = nullptr;

}  // namespace

// Call this before any other thread may use whenSecureStoreSessionOpened(): the pointer is set
// without a lock, and the mutex guards only what it points to.
bool startSecureStoreSessionOpening() {
#if defined(__linux__)
  if (sessionOpening != nullptr) return true;
  sessionOpening = new SessionOpening;
  std::thread([opening = sessionOpening] {
    // Once this returns the callbacks run whatever came of it: `opened` means that the attempt
    // ended, not that it succeeded.
    openSecretServiceSession();
    traceStartup("secure-store-session-opened");
    // The list is taken out under the lock and called after it is released, so a callback may
    // itself call whenSecureStoreSessionOpened() without blocking on the mutex.
    std::vector<std::pair<void (*)(void*), void*>> waiting;
    {
      const std::lock_guard lock(opening->mutex);
      opening->opened = true;
      waiting.swap(opening->waiting);
    }
    for (const auto& [opened, context] : waiting) opened(context);
  }).detach();
  return true;
#else
  return false;
#endif
}

void whenSecureStoreSessionOpened(void (*opened)(void* context), void* context) {
  if (sessionOpening != nullptr) {
    const std::lock_guard lock(sessionOpening->mutex);
    if (!sessionOpening->opened) {
      sessionOpening->waiting.emplace_back(opened, context);
      return;
    }
  }
  // The lock's scope has ended here, so the callback runs on the caller's thread without the mutex
  // held.
  opened(context);
}

FontConfigurationReading::FontConfigurationReading() {
#if defined(__linux__)
  // The default configuration is made once per process; Qt's own FcInit() then finds it made.
  reading_ = std::thread([] { FcInit(); });
#endif
}

void FontConfigurationReading::finish() {
  // Not joinable after the first join, nor where no thread was started, so the destructor may
  // follow an explicit call.
  if (reading_.joinable()) reading_.join();
}

#if defined(__linux__)
namespace {

// pread may give less than asked: of 64 bytes it may bring 40, and the next round asks for 24 at
// an offset 40 further on. The end of the file before `size` bytes counts as failure, so a caller
// goes on only with a completely filled buffer.
bool readAt(int fd, void* into, size_t size, off_t offset) {
  char* to = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = pread(fd, to, size, offset);
    if (got <= 0) return false;
    to += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace

std::vector<std::string> neededLibraries(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // Closes the descriptor on each of the early returns below.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  Elf64_Ehdr header;
  // The segment table is read as an array of Elf64_Phdr, so the entry size must match exactly. The
  // count is bounded before it sizes a vector.
  if (!readAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != (__BYTE_ORDER == __LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB) ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > 256)
    return {};
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!readAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), static_cast<off_t>(header.e_phoff))) return {};
  const Elf64_Phdr* dynamicSegment = nullptr;
  for (const Elf64_Phdr& segment : segments)
    if (segment.p_type == PT_DYNAMIC) dynamicSegment = &segment;
  // The size comes from the file, so it is held to 1 MiB before memory is taken for it.
  if (dynamicSegment == nullptr || dynamicSegment->p_filesz == 0 || dynamicSegment->p_filesz > (1u << 20)) return {};
  std::vector<Elf64_Dyn> entries(dynamicSegment->p_filesz / sizeof(Elf64_Dyn));
  if (!readAt(fd, entries.data(), entries.size() * sizeof(Elf64_Dyn), static_cast<off_t>(dynamicSegment->p_offset))) return {};
  Elf64_Addr tableAddress = 0;
  Elf64_Xword tableSize = 0;
  // Offsets into the string table, whose own entry may come later in the section, so they become
  // texts only after the loop.
  std::vector<Elf64_Xword> names;
  for (const Elf64_Dyn& entry : entries) {
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH) return {};
    if (entry.d_tag == DT_NEEDED) names.push_back(entry.d_un.d_val);
    if (entry.d_tag == DT_STRTAB) tableAddress = entry.d_un.d_ptr;
    if (entry.d_tag == DT_STRSZ) tableSize = entry.d_un.d_val;
  }
  if (tableSize == 0 || tableSize > (16u << 20)) return {};
  // The string table is given by its address once loaded; the loaded segment holding it says where
  // that is in the file.
  off_t tableOffset = -1;
  // With a segment at address 0x1000, file offset 0x800 and 0x600 bytes in the file, a table at
  // 0x1200 of 0x100 bytes fits (0x200 + 0x100) and starts at file offset 0xA00.
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type == PT_LOAD && tableAddress >= segment.p_vaddr &&
        tableAddress - segment.p_vaddr + tableSize <= segment.p_filesz)
      tableOffset = static_cast<off_t>(segment.p_offset + (tableAddress - segment.p_vaddr));
  }
  if (tableOffset < 0) return {};
  std::string table(tableSize, '\0');
  if (!readAt(fd, table.data(), table.size(), tableOffset)) return {};
  std::vector<std::string> needed;
  for (const Elf64_Xword name : names) {
    // Both the start and the closing zero must lie in the table. One bad name empties the whole
    // answer rather than giving part of the list.
    if (name >= table.size()) return {};
    const size_t end = table.find('\0', name);
    if (end == std::string::npos) return {};
    needed.push_back(table.substr(name, end - name));
  }
  return needed;
}

size_t releaseRelocationTable(const void* symbol) {
  Dl_info info;
  void* extra = nullptr;
  if (symbol == nullptr || dladdr1(symbol, &info, &extra, RTLD_DL_LINKMAP) == 0 || extra == nullptr) return 0;
  const auto* map = static_cast<const link_map*>(extra);
  ElfW(Addr) table = 0;
  ElfW(Xword) size = 0;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_RELA) table = entry->d_un.d_ptr;
    if (entry->d_tag == DT_RELASZ) size = entry->d_un.d_val;
  }
  if (table == 0 || size == 0) return 0;
  // The loader keeps the dynamic section's addresses as loaded where it may write it, as read elsewhere.
  if (table < map->l_addr) table += map->l_addr;
  const auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
  // Rounded inwards, so neighbouring data on shared pages stays. With 4096-byte pages, a table at
  // 0x1234 of 0x3000 bytes gives 0x2000 to 0x4000; one of 0x500 bytes gives an end below the
  // beginning and nothing is released.
  const ElfW(Addr) begin = (table + page - 1) & ~(page - 1);
  const ElfW(Addr) end = (table + size) & ~(page - 1);
  if (end <= begin) return 0;
  struct Search {
    ElfW(Addr) base, begin, end;
    bool inReadOnlyData = false;
  } search{map->l_addr, begin, end};
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* data) {
        auto* search = static_cast<Search*>(data);
        if (object->dlpi_addr != search->base) return 0;
        for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = object->dlpi_phdr[i];
          const ElfW(Addr) from = object->dlpi_addr + segment.p_vaddr;
          if (segment.p_type == PT_LOAD && (segment.p_flags & (PF_W | PF_X)) == 0 && search->begin >= from &&
              search->end <= from + segment.p_filesz)
            search->inReadOnlyData = true;
        }
        // A non-zero value ends the iteration: the object with this base address has been looked
        // at.
        return 1;
      },
      &search);
  // In a writable segment the call below could throw away relocated values and bring back the
  // file's bytes, so without this proof nothing is dropped.
  if (!search.inReadOnlyData) return 0;
  if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) != 0) return 0;
  return end - begin;
}

LibraryDependencyLoading::LibraryDependencyLoading(std::string path) {
  // An empty or unreadable path yields no names and the thread just ends. A failed dlopen is
  // passed over, and the remaining libraries are still tried.
  loading_ = std::thread([path = std::move(path)] {
    // Never closed: the application library holds them for the rest of the process. One load at a
    // time, so the loader's lock is free between them for the main thread's own (the platform plugin).
    for (const std::string& library : neededLibraries(path)) dlopen(library.c_str(), RTLD_LAZY);
  });
}
#else
std::vector<std::string> neededLibraries(const std::string&) { return {}; }

size_t releaseRelocationTable(const void*) { return 0; }

LibraryDependencyLoading::LibraryDependencyLoading(std::string) {}
#endif

void LibraryDependencyLoading::finish() {
  if (loading_.joinable()) loading_.join();
}

}  // namespace brivel
