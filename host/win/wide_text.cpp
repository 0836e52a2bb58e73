/*
 * Converts in both directions with two passes of the Win32 converter, one to measure and one to
 * fill, and turns a refused conversion into an empty string.
 */
#include "host/win/wide_text.h"

#include <windows.h>

#include <cwchar>

namespace brivel {

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // The length is passed explicitly, so the converter adds no terminating null and size is the
  // exact length of the result.
  const int units = static_cast<int>(wcsnlen(text, 32767));
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
  if (size == 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, out.data(), size, nullptr, nullptr) != size) {
    return {};
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int bytes = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
  if (size == 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, out.data(), size) != size) return {};
  return out;
}

}  // namespace brivel
