#pragma once
// FluidSynth loads SoundFont samples on an OpenMP thread pool. ThreadSanitizer cannot see the
// synchronisation inside the uninstrumented OpenMP runtime and reports its pool racing with itself;
// a test program that opens the synthesizer includes this once to leave those reports out.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libgomp.so.1\n"; }
#endif
