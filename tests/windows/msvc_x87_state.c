/*
 * Linked into a Windows test program, this puts the x87 unit in the state a
 * Windows program built with MSVC starts in, such as PHP for Windows: 53-bit
 * precision (control word 0x27F). A MinGW program starts at 64-bit precision
 * (0x37F). The DLL links MinGW's log and exp statically, and they compute
 * with x87 instructions under the caller's control word, so a comparison
 * with the Linux library is made in both states.
 */
__attribute__((constructor)) static void use_msvc_x87_state(void) {
    const unsigned short control_word = 0x27F;
    __asm__ volatile("fldcw %0" : : "m"(control_word));
}
