# How much debug information the build writes. Full -g makes about a quarter
# of a cold build's compile time; CI only needs readable backtraces, which
# line tables give (-g1). Developers' builds keep the build type's flags.

option(ORVO_CI "Build for CI: line tables only instead of full debug information" OFF)
if(ORVO_CI AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  add_compile_options(-g1)
endif()
