#pragma once
#include <cstdint>
// Counts every global operator new, so a benchmark can report heap allocations per frame.
namespace bench {
uint64_t Allocations();
}
