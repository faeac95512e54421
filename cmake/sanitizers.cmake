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

# -DVELDRIX_FUZZ=ON (with clang) instruments everything for libFuzzer, with
# the same two sanitizers; the fuzz targets link the fuzzer's own main.
option(VELDRIX_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VELDRIX_FUZZ)
  set(_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
            -fno-omit-frame-pointer)
  target_compile_options(veldrix_sanitizers INTERFACE ${_fuzz})
  target_link_options(veldrix_sanitizers INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(veldrix_sanitizers INTERFACE VELDRIX_SANITIZED=1 VELDRIX_FUZZING=1)
endif()
