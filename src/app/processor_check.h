// bpnet186 is compiled for x86-64-v3 processors (AVX2, FMA, BMI1/2, LZCNT,
// MOVBE, F16C...). On an older one its first such instruction would end it
// with SIGILL; instead it refuses in one line before any of that code runs.
// These functions and the guard that calls them are compiled for baseline
// x86-64, apart from the rest of the program.
#pragma once

// Whether this processor, and the system's saving of its vector registers,
// run x86-64-v3 code.
bool processor_runs_x86_64_v3();

// Returns when `supported`; otherwise says on standard error that this
// processor lacks what `program` was built for and to use bpnet, and ends
// the process with status 1 at once: nothing of the program has run yet,
// and nothing of it may run.
void stop_unless_supported(bool supported, const char* program);
