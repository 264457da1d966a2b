/* GCC's core types: libgcc needs none of them. */
#pragma once
