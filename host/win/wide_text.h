// UTF-16 ↔ UTF-8 for the Win32 calls of the host.
#pragma once

#include <string>
#include <string_view>

namespace brivel {

// Null gives an empty text. At most the first 32,767 UTF-16 units are converted; text that is
// not valid UTF-16 (an unpaired surrogate) gives an empty text.
std::string WideToUtf8(const wchar_t* text);

// Invalid UTF-8 gives an empty text.
std::wstring Utf8ToWide(std::string_view text);

}  // namespace brivel
