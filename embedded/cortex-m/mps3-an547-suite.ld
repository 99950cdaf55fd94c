/* Memory of QEMU's mps3-an547 board for the library's test suite, an image larger than the 512 KB
 * ITCM: the vector table at 0 in the ITCM (the processor reads it there at reset), the code, the
 * read-only data and .data's initial values in the first 32 MB of the board's DDR at 0x60000000,
 * data, heap and stack in the next 96 MB (the heap grows up from the end of .bss, the stack down
 * from the top: the C library's sbrk needs the heap below the stack). */
MEMORY
{
  ITCM  (rx)  : ORIGIN = 0x00000000, LENGTH = 512K
  FLASH (rx)  : ORIGIN = 0x60000000, LENGTH = 32M
  RAM   (rwx) : ORIGIN = 0x62000000, LENGTH = 96M
}

SECTIONS
{
  .vectors :
  {
    KEEP(*(.isr_vector))
  } > ITCM
}

INCLUDE sections.ld
