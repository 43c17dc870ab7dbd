// How a hot loop gets a copy for newer processors: the loader picks an AVX2 clone
// where the processor has it (GNU ifunc).
#pragma once

#define ORDERFLIP_CLONES [[gnu::target_clones("avx2", "default")]]
