/* The target configuration that GCC's own build would generate for libgcc,
   cut to what the unwinder and the division helpers read on a bare 486:
   no libc behind them, no threads. */
#pragma once
#define USED_FOR_TARGET 1
