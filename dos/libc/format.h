// The payload's small formatted output: %d %i %u %x %X %c %s %p %%, with
// the flags '-' and '0', a width, and the lengths l, ll, z.
#pragma once

#include <cstdarg>
#include <cstddef>
