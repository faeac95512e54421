# Warnings are errors in every build of the project.
add_library(veldrix_warnings INTERFACE)
target_compile_options(veldrix_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wdouble-promotion
  -Wformat=2 -Wimplicit-fallthrough -Wmisleading-indentation
  -Werror)
