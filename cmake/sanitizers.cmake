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

# -DVELDRIX_TSAN=ON builds everything with ThreadSanitizer, for the suites
# whose routines hand their work to the machine's workers; the first race
# ends the run when TSAN_OPTIONS has halt_on_error=1.  It cannot be combined
# with the address sanitizer, whose shadow memory lies where its own would.
# A build without optimisation runs many times slower under it, so the code
# is optimised lightly even in the Debug build that keeps the assertions.
option(VELDRIX_TSAN "Build with the thread sanitizer" OFF)
if(VELDRIX_TSAN)
  if(VELDRIX_SANITIZE OR VELDRIX_FUZZ)
    message(FATAL_ERROR "VELDRIX_TSAN cannot be combined with VELDRIX_SANITIZE or VELDRIX_FUZZ")
  endif()
  set(_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(veldrix_sanitizers INTERFACE ${_tsan} $<$<CONFIG:Debug>:-O1>)
  target_link_options(veldrix_sanitizers INTERFACE ${_tsan})
  target_compile_definitions(veldrix_sanitizers INTERFACE VELDRIX_TSAN=1)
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
