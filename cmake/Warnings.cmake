# One warning set for every target of the project.
add_library(sondrel_warnings INTERFACE)
target_compile_options(sondrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wimplicit-fallthrough)
if(SONDREL_WERROR)
  target_compile_options(sondrel_warnings INTERFACE -Werror)
endif()
