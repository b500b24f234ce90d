#include "assertion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace valmora {

[[noreturn]] void assertionFailed(const char* expression, const char* file, int line) {
    // The source is named by its module path below src/, as the team knows it.
    const char* module = std::strstr(file, "src/");
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression,
                 module ? module : file, line);
    std::abort();
}

}  // namespace valmora
