// The one check of the Windows backend's test program: reports a failed condition and counts it.
#pragma once

#include <cstdio>

namespace brivel {

// Failed checks of the whole program so far.
inline int winCheckFailures = 0;

}  // namespace brivel

#define CHECK(cond)                                                           \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++::brivel::winCheckFailures;                                           \
    }                                                                         \
  } while (0)
