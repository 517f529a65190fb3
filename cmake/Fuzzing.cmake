# SHIPDESK_FUZZ=ON (with clang) builds the libFuzzer targets in tests/fuzz
# instead of the test suite; every library they link is built with coverage
# instrumentation. Each target becomes a CTest test labelled "fuzz" that runs
# for SHIPDESK_FUZZ_SECONDS from its seed corpus.
option(SHIPDESK_FUZZ "Build the libFuzzer targets (clang)" OFF)
set(SHIPDESK_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under CTest")

if(SHIPDESK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SHIPDESK_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzzers)
  add_dependencies(fuzzers own_folders)
endif()

# shipdesk_add_fuzzer(<name> SOURCES ... [LIBS ...])
# The seed corpus is tests/fuzz/corpus/<name>/; new inputs go to the build
# folder, never into the source tree; each target runs inside folders of its
# own (own_folders), its temporary files included.
function(shipdesk_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  set(found ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${found})
  add_test(NAME fuzz.${name}
    COMMAND own_folders $<TARGET_FILE:${name}> -max_total_time=${SHIPDESK_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
            ${found} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
