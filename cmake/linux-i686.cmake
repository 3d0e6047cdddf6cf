# The portable code as a 32-bit Linux program (-m32, gcc-multilib), linked
# statically so that it needs no 32-bit libraries at run time. This machine
# runs no 32-bit programs itself: CTest starts each test through the user
# mode emulator directly (CMAKE_CROSSCOMPILING_EMULATOR), no binfmt
# registration needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER   gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT   "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
find_program(SERWEDGE_QEMU_I386 qemu-i386-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SERWEDGE_QEMU_I386})
