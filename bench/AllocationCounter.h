#pragma once
// Counts heap allocations of the benchmark program (the global operator new is replaced).

#include <cstdint>

namespace upshot::bench {
uint64_t AllocationCount();
}
