// Linked into bpnet186 only, compiled for baseline x86-64: the processor
// check runs as the program's first constructor, before the static
// initialisers of the code built for x86-64-v3 and before main.
#include "app/processor_check.h"

namespace {

// 101 is the earliest priority a program may use; the linker orders these
// constructors before every one of default priority.
[[gnu::constructor(101)]] void refuse_an_older_processor() {
  stop_unless_supported(processor_runs_x86_64_v3(), "bpnet186");
}

}  // namespace
