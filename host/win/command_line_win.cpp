/*
 * Splits the process's wide command line into UTF-8 arguments without the program name; when the
 * split fails the list is empty.
 */
#include <windows.h>
#include <shellapi.h>

#include "host/command_line.h"
#include "host/win/wide_text.h"

namespace brivel {

std::vector<std::string> CommandLineArgsUtf8() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return {};
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(WideToUtf8(args[i]));
  // CommandLineToArgvW allocates the pointer array and its strings as one block, so a single
  // LocalFree releases both.
  LocalFree(args);
  return out;
}

}  // namespace brivel
