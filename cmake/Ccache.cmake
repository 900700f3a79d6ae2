# Use ccache when it is installed. Precompiled headers need a few sloppiness settings to be cached.
find_program(QB_CCACHE ccache)
if(QB_CCACHE)
  set(QB_CCACHE_LAUNCHER
      ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
      "CCACHE_MAXSIZE=20G"
      ${QB_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${QB_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QB_CCACHE_LAUNCHER})
endif()
