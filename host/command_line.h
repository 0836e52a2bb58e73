// The program's arguments for the application library. Plain C++ interface; host/win and
// host/linux implement it.
#pragma once

#include <string>
#include <vector>

namespace brivel {

// The command-line arguments without the program path, as UTF-8 texts. An argument that cannot
// be converted becomes an empty text and keeps its place.
std::vector<std::string> CommandLineArgsUtf8();

}  // namespace brivel
