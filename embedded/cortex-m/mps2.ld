/* Memory of the MPS2 boards as QEMU's mps2-an386 models them (Cortex-M4): code in the 4 MB SSRAM
 * at 0 (it stands for flash: the vector table, the code and the read-only data, among them the
 * library's constant tables), data in the 4 MB SSRAM at 0x20000000. The M0+ image uses the same
 * map. */
MEMORY
{
  FLASH (rx)  : ORIGIN = 0x00000000, LENGTH = 4M
  RAM   (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}

INCLUDE sections.ld
