# The comparison with PCRE2 (libpcre2-dev), when it is installed.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(QZ_PCRE2_32 QUIET IMPORTED_TARGET libpcre2-32)
endif()
if(QZ_PCRE2_32_FOUND)
  qz_add_test(regex_pcre_compare SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/regex/pcre_compare.cpp
              LIBS qz_regex PkgConfig::QZ_PCRE2_32 LABELS regex)
endif()
