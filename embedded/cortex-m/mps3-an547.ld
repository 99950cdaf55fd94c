/* Memory of QEMU's mps3-an547 board (Cortex-M55): code in the 512 KB ITCM at 0 (it stands for
 * flash: the vector table, the code, the read-only data and .data's initial values), data in the
 * 512 KB DTCM at 0x20000000. */
MEMORY
{
  FLASH (rx)  : ORIGIN = 0x00000000, LENGTH = 512K
  RAM   (rwx) : ORIGIN = 0x20000000, LENGTH = 512K
}

INCLUDE sections.ld
