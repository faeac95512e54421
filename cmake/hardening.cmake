# -DVELDRIX_HARDEN=ON builds everything as Debian hardens its packages: the
# checked forms of the C library's string and memory functions, stack
# protectors, probes that keep the stack from jumping its guard page, on x86
# the processor's checks of return addresses and indirect branches,
# position-independent executables, and relocations resolved at start and
# then made read-only.  The release build turns it on, so the
# package it makes is hardened.  The checked functions need the optimiser,
# so a Debug build goes without them (the compiler warns otherwise).
option(VELDRIX_HARDEN "Build with Debian's hardening flags" OFF)
add_library(veldrix_hardening INTERFACE)
if(VELDRIX_HARDEN AND NOT EMSCRIPTEN)
  target_compile_options(veldrix_hardening INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>
    -fstack-protector-strong -fstack-clash-protection
    # Position-independent code (for the Python module) serves the
    # executables as well.
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:POSITION_INDEPENDENT_CODE>>>:-fPIE>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    target_compile_options(veldrix_hardening INTERFACE -fcf-protection)
  endif()
  target_link_options(veldrix_hardening INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie> -Wl,-z,relro -Wl,-z,now)
endif()
