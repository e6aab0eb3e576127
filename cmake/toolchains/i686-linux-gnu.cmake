# Builds the program and its tests for 32-bit x86 Linux with the multilib compiler (-m32), and
# runs them under user-mode emulation, so that 32-bit code runs in the tests on any machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# Libraries come from the 32-bit multiarch folders, never the build machine's 64-bit ones.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)

# Without the dialogs by default: the 32-bit GTK development files are not installed here.
set(FACETOR_GTK OFF CACHE BOOL "Show messages and file prompts as GTK 3 dialogs")

find_program(FACETOR_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FACETOR_QEMU_I386})
