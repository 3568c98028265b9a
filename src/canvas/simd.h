#pragma once
// Whether the x86 SIMD forms are compiled: on x86 with SSE2, unless the build asks for the
// portable forms alone (DEMO_PORTABLE, a build made to check them against the SIMD ones).
// Code outside this condition is what every other processor, and the web build, runs.

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(DEMO_PORTABLE)
#define DEMO_X86_SIMD 1
#endif

// Whether this processor runs AVX2 (false without the x86 forms); asked once.
bool simdHasAvx2();
