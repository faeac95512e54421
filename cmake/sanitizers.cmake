# -DVELDRIX_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report ends the run.
option(VELDRIX_SANITIZE "Build with address and undefined behaviour sanitizers" OFF)
add_library(veldrix_sanitizers INTERFACE)
if(VELDRIX_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all
           -fno-omit-frame-pointer)
  target_compile_options(veldrix_sanitizers INTERFACE ${_san})
  target_link_options(veldrix_sanitizers INTERFACE ${_san})
  target_compile_definitions(veldrix_sanitizers INTERFACE VELDRIX_SANITIZED=1)
endif()
