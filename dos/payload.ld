/* The payload's flat image: code, read-only data, the unwinder's frame
   tables, the constructors, data, then the bss the loader clears. Linked at
   __base (0, and once more at another base for dos/mkexe.cc). */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
/* The stack, at the top of the block; the heap lies between it and the bss. */
__stack_bytes = 0x40000;
SECTIONS
{
  . = __base;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .eh_frame : { __eh_frame_start = .; KEEP(*(.eh_frame)) LONG(0) }
  .gcc_except_table : { *(.gcc_except_table .gcc_except_table.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) *(.got .got.plt) }
  . = ALIGN(16);
  __image_end = .;
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(16);
  __memory_end = .;
  /DISCARD/ : { *(.note.*) *(.comment) *(.eh_frame_hdr) *(.fini_array*) *(.dtors*) }
}
