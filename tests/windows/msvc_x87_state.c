/*
 * Linked into a Windows test program, this puts the x87 unit in the state a
 * Windows program built with MSVC starts in, such as PHP for Windows: 53-bit
 * precision (control word 0x27F). A MinGW program starts at 64-bit precision
 * (0x37F). The library computes its logarithms and exponentials itself
 * (engine/portable_math) in SSE2 double arithmetic, which the x87 control
 * word does not touch; the comparison with the Linux library in both states
 * keeps it so, for that code and for whatever the DLL takes from the C
 * runtime (the conversion of long decimal numbers, for one).
 */
__attribute__((constructor)) static void use_msvc_x87_state(void) {
    const unsigned short control_word = 0x27F;
    __asm__ volatile("fldcw %0" : : "m"(control_word));
}
