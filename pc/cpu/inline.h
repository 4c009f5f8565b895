// The interpreter's helpers are small and called from the one big switch; the compiler's
// own judgement leaves some out of line there, so they are inlined by force.
#pragma once

#define PC_CPU_INLINE inline __attribute__((always_inline))
