# SQLite for the library databases, compiled from the public-domain amalgamation (3.40.1, the
# release Debian 12 ships) with a raised limit of attached databases: a multi-database
# connection attaches the fixed databases plus those of every drive, which exceeds Debian's
# limit of 10 with two or three drives. scripts/install-deps.sh fetches the amalgamation into a
# cache folder outside the checkout; it is pinned here by version and SHA-256.
#
# qb_add_sqlite_amalgamation() defines the static library qb_sqlite3 (once).

set(QB_SQLITE_VERSION "3.40.1")
set(QB_SQLITE_C_SHA256 "de365966681a951cd2fd7b76796a683f0ec6458dfa8fc54cf16029d6833ef1d1")
set(QB_SQLITE_H_SHA256 "dc419c400665bd43b335d04d7562d78e1d5dcd464fa0d6150c9d5c3bc5d705f4")
# 30 is the largest limit for which SQLite keeps its database masks in one machine word.
set(QB_SQLITE_MAX_ATTACHED 30)

if(DEFINED ENV{QB24_CACHE_DIR} AND NOT "$ENV{QB24_CACHE_DIR}" STREQUAL "")
  set(_qb_cache_default "$ENV{QB24_CACHE_DIR}")
else()
  set(_qb_cache_default "$ENV{HOME}/.cache/qb24")
endif()
set(QB_SQLITE_AMALGAMATION_DIR "${_qb_cache_default}/sqlite-${QB_SQLITE_VERSION}" CACHE PATH
    "Folder holding sqlite3.c and sqlite3.h of SQLite ${QB_SQLITE_VERSION} (filled by scripts/install-deps.sh)")

function(qb_add_sqlite_amalgamation)
  if(TARGET qb_sqlite3)
    return()
  endif()
  set(dir "${QB_SQLITE_AMALGAMATION_DIR}")
  foreach(file sqlite3.c sqlite3.h)
    if(NOT EXISTS "${dir}/${file}")
      message(FATAL_ERROR "SQLite amalgamation missing: ${dir}/${file}. Run scripts/install-deps.sh "
                          "(or set QB_SQLITE_AMALGAMATION_DIR).")
    endif()
  endforeach()
  file(SHA256 "${dir}/sqlite3.c" c_sum)
  file(SHA256 "${dir}/sqlite3.h" h_sum)
  if(NOT c_sum STREQUAL QB_SQLITE_C_SHA256 OR NOT h_sum STREQUAL QB_SQLITE_H_SHA256)
    message(FATAL_ERROR "SQLite amalgamation in ${dir} does not match the pinned checksums of "
                        "SQLite ${QB_SQLITE_VERSION}; remove the folder and run scripts/install-deps.sh.")
  endif()

  add_library(qb_sqlite3 STATIC "${dir}/sqlite3.c")
  target_include_directories(qb_sqlite3 SYSTEM PUBLIC "${dir}")
  # The options of Debian's build that change behaviour or limits, and the raised attach limit.
  target_compile_definitions(qb_sqlite3 PRIVATE
    SQLITE_THREADSAFE=1
    SQLITE_USE_URI=1
    SQLITE_MAX_ATTACHED=${QB_SQLITE_MAX_ATTACHED}
    SQLITE_MAX_VARIABLE_NUMBER=250000
    SQLITE_MAX_SCHEMA_RETRY=25
    SQLITE_TEMP_STORE=1
    SQLITE_SECURE_DELETE
    SQLITE_LIKE_DOESNT_MATCH_BLOBS
    SQLITE_ENABLE_COLUMN_METADATA
    SQLITE_ENABLE_DBSTAT_VTAB
    SQLITE_ENABLE_UNLOCK_NOTIFY
    SQLITE_ENABLE_MATH_FUNCTIONS
    SQLITE_ENABLE_UPDATE_DELETE_LIMIT
    SQLITE_SOUNDEX
    HAVE_USLEEP=1
    HAVE_LOCALTIME_R=1
    HAVE_GMTIME_R=1
    HAVE_ISNAN=1
    HAVE_FDATASYNC=1
    HAVE_STRCHRNUL=1)
  # The library's callers see the same limit (tests check it).
  target_compile_definitions(qb_sqlite3 INTERFACE QB_SQLITE_MAX_ATTACHED=${QB_SQLITE_MAX_ATTACHED})
  # Always optimised (it is not our code to debug); no warnings of ours; AddressSanitizer is
  # kept in sanitizer builds, UBSan's checks are left to SQLite's own test suite.
  target_compile_options(qb_sqlite3 PRIVATE -O2 -w)
  if(QB_SANITIZE)
    target_compile_options(qb_sqlite3 PRIVATE -fno-sanitize=undefined)
  endif()
  target_link_libraries(qb_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
endfunction()
