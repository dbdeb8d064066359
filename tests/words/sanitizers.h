#pragma once

// CONTAPAROLE_ASAN is defined in a build with AddressSanitizer, which reserves
// its shadow memory up front and reports a failed allocation instead of
// throwing std::bad_alloc: tests that limit the address space skip there.
#if defined(__SANITIZE_ADDRESS__)
#define CONTAPAROLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONTAPAROLE_ASAN 1
#endif
#endif
