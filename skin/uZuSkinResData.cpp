// The packed skin store, linked in as read-only data. The build writes the
// stream with tools/skinpack and passes its path as IP_SKIN_STREAM; the
// assembler includes the file's bytes between two symbols.
#ifndef IP_SKIN_STREAM
#error "IP_SKIN_STREAM must name the packed skin stream"
#endif

__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        ".globl ZuSkinResData\n"
        ".type ZuSkinResData, @object\n"
        "ZuSkinResData:\n"
        ".incbin \"" IP_SKIN_STREAM "\"\n"
        ".globl ZuSkinResDataEnd\n"
        ".type ZuSkinResDataEnd, @object\n"
        "ZuSkinResDataEnd:\n"
        ".byte 0\n"
        ".popsection\n");
