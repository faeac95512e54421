# The warnings every target of the project is built with.  They are errors
# in the project's own builds (its presets and CI turn VELDRIX_WERROR on); a
# plain build by a user or a packager, with a compiler the project has not
# met yet, still succeeds and only shows them.
option(VELDRIX_WERROR "Treat compiler warnings as errors" OFF)
add_library(veldrix_warnings INTERFACE)
target_compile_options(veldrix_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wdouble-promotion
  -Wformat=2 -Wimplicit-fallthrough -Wmisleading-indentation)
if(VELDRIX_WERROR)
  target_compile_options(veldrix_warnings INTERFACE -Werror)
endif()
