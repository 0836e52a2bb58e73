// The application library's needs as the host reads them from its file, against the loader's own
// view of the same file once loaded; its relocation table given back after the load.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "host/early_start.h"

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace brivel {
namespace {

struct LoadedNeeds {
  bool hasSearchPath = false;
  std::vector<std::string> needed;
};

// From the dynamic section the loader mapped and relocated.
LoadedNeeds loadedNeeds(const link_map* map) {
  LoadedNeeds needs;
  const char* strings = nullptr;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_STRTAB) {
      const auto address = entry->d_un.d_ptr;
      strings = reinterpret_cast<const char*>(address < map->l_addr ? address + map->l_addr : address);
    }
  }
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_RUNPATH || entry->d_tag == DT_RPATH) needs.hasSearchPath = true;
    if (entry->d_tag == DT_NEEDED) needs.needed.emplace_back(strings + entry->d_un.d_val);
  }
  return needs;
}

const link_map* mapOf(const void* symbol) {
  Dl_info info;
  void* extra = nullptr;
  if (dladdr1(symbol, &info, &extra, RTLD_DL_LINKMAP) == 0) return nullptr;
  return static_cast<const link_map*>(extra);
}

TEST(LibraryDependencyLoading, ReadsTheNeedsTheLoaderFindsInTheSameFile) {
  // Qt's core library (no search path of its own) and this test program's own library of host code.
  for (const void* symbol : {reinterpret_cast<const void*>(&qVersion), reinterpret_cast<const void*>(&neededLibraries)}) {
    const link_map* map = mapOf(symbol);
    ASSERT_NE(map, nullptr);
    std::string path = map->l_name;
    if (path.empty()) path = "/proc/self/exe";
    const LoadedNeeds expected = loadedNeeds(map);
    SCOPED_TRACE(path);
    if (expected.hasSearchPath) {
      EXPECT_TRUE(neededLibraries(path).empty()) << "a file with a search path of its own is left to the loader";
    } else {
      EXPECT_FALSE(expected.needed.empty());
      EXPECT_EQ(neededLibraries(path), expected.needed);
    }
  }
}

TEST(LibraryDependencyLoading, FilesThatAreNoCompleteLibraryNameNothing) {
  const link_map* map = mapOf(reinterpret_cast<const void*>(&qVersion));
  ASSERT_NE(map, nullptr);
  QFile library(QString::fromLocal8Bit(map->l_name));
  ASSERT_TRUE(library.open(QIODevice::ReadOnly));
  const QByteArray whole = library.readAll();
  ASSERT_FALSE(neededLibraries(map->l_name).empty());

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"text", QByteArray("not a library\n")},
      {"header only", whole.left(64)},
      {"cut before its tables", whole.left(4096)},
      {"another byte order", QByteArray(whole).replace(5, 1, "\x02")},
      {"32-bit class", QByteArray(whole).replace(4, 1, "\x01")},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_TRUE(neededLibraries(path.toStdString()).empty());
  }
  EXPECT_TRUE(neededLibraries(folder.filePath(QStringLiteral("missing")).toStdString()).empty());
}

// Whether the page at `address` is mapped into this process (the present bit of /proc/self/pagemap).
bool pagePresent(const void* address) {
  QFile pagemap(QStringLiteral("/proc/self/pagemap"));
  if (!pagemap.open(QIODevice::ReadOnly)) return true;
  const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
  quint64 entry = 0;
  if (!pagemap.seek(static_cast<qint64>(reinterpret_cast<quintptr>(address) / page * sizeof entry)) ||
      pagemap.read(reinterpret_cast<char*>(&entry), sizeof entry) != sizeof entry)
    return true;
  return (entry >> 63) != 0;
}

// Qt's core library stands in for the application library: its relocation table leaves memory,
// and reading it afterwards finds the same bytes, back from the file.
TEST(LibraryDependencyLoading, TheLoadedLibrarysRelocationTableLeavesMemoryAndReadsBackUnchanged) {
  const link_map* map = mapOf(reinterpret_cast<const void*>(&qVersion));
  ASSERT_NE(map, nullptr);
  ElfW(Addr) table = 0;
  ElfW(Xword) size = 0;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_RELA) table = entry->d_un.d_ptr;
    if (entry->d_tag == DT_RELASZ) size = entry->d_un.d_val;
  }
  ASSERT_GT(size, 0u);
  if (table < map->l_addr) table += map->l_addr;
  const QByteArray before(reinterpret_cast<const char*>(table), static_cast<qsizetype>(size));
  const auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
  const ElfW(Addr) firstWhole = (table + page - 1) & ~(page - 1);
  const ElfW(Addr) endWhole = (table + size) & ~(page - 1);
  ASSERT_GT(endWhole, firstWhole) << "the table spans a whole page";
  ASSERT_TRUE(pagePresent(reinterpret_cast<const void*>(firstWhole)));

  EXPECT_EQ(releaseRelocationTable(reinterpret_cast<const void*>(&qVersion)), endWhole - firstWhole);
  for (ElfW(Addr) at = firstWhole; at < endWhole; at += page)
    EXPECT_FALSE(pagePresent(reinterpret_cast<const void*>(at))) << "page at " << (at - table) << " of the table";
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(table), static_cast<qsizetype>(size)), before);
  EXPECT_STREQ(qVersion(), QT_VERSION_STR) << "the library still works";
  EXPECT_EQ(releaseRelocationTable(nullptr), 0u);
}

}  // namespace
}  // namespace brivel
#endif
