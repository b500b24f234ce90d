#pragma once

// Internal invariants that only an exhausted resource can break. A failed one shows
// "Assertion failed: <expression>, file <source>, line <n>" and ends the process.
#define VALMORA_ASSERT(expression)       \
    ((expression) ? static_cast<void>(0) \
                  : ::valmora::assertionFailed(#expression, __FILE__, __LINE__))

namespace valmora {

[[noreturn]] void assertionFailed(const char* expression, const char* file, int line);

}  // namespace valmora
