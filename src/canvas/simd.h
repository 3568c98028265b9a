#pragma once
// Which SIMD forms are compiled. DEMO_SSE2: the SSE2 forms, on x86 with SSE2 and in the web
// build, where WebAssembly SIMD carries the SSE2 intrinsics with the same results. DEMO_AVX2:
// also the AVX2 forms, on x86, taken when the processor has AVX2 (simdHasAvx2 in
// canvas/pixel_rows.h). A DEMO_PORTABLE build compiles neither, to check the portable forms
// (what other processors run) against them.

#if defined(__SSE2__) && !defined(DEMO_PORTABLE)
#define DEMO_SSE2 1
#if defined(__x86_64__) || defined(__i386__)
#define DEMO_AVX2 1
#endif
#endif
