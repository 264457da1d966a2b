/* What libgcc takes from GCC's target macros: -fbuilding-libgcc predefines
   the __LIBGCC_* values; the word is the 486's 32 bits. */
#pragma once
#define MIN_UNITS_PER_WORD 4
/* GCC's register numbers are the unwinder's columns. */
#define DWARF_REG_TO_UNWIND_COLUMN(REGNO) (REGNO)
