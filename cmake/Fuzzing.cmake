# Fuzz targets (libFuzzer, with AddressSanitizer and UndefinedBehaviorSanitizer): the `fuzz` preset
# turns LUMORA_BUILD_FUZZERS on and builds with clang. Everything of ours is then compiled with
# libFuzzer's coverage instrumentation; each target links libFuzzer's main. See docs/fuzzing.md.
option(LUMORA_BUILD_FUZZERS "Build the fuzz targets (clang only)" OFF)

if(LUMORA_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (libFuzzer); configure with the fuzz preset")
  endif()
  if(NOT LUMORA_SANITIZER STREQUAL "address")
    message(FATAL_ERROR "The fuzz targets run under AddressSanitizer: set LUMORA_SANITIZER to 'address'")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # Builds every registered target.
  add_custom_target(fuzzers)
  # What scripts/fuzz.sh runs: one line per target, "<name>\t<program>\t<seed corpus folder>".
  set(LUMORA_FUZZ_MANIFEST ${CMAKE_BINARY_DIR}/fuzz-targets.tsv)
endif()

# lumora_fuzz_target(NAME name SOURCES ... DEPS ... CORPUS folder): one libFuzzer program, built by
# the `fuzzers` target and run by scripts/fuzz.sh with the seed inputs in `folder` (relative to the
# calling folder). Does nothing unless LUMORA_BUILD_FUZZERS is on.
function(lumora_fuzz_target)
  if(NOT LUMORA_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME;CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_SOURCES OR NOT ARG_CORPUS)
    message(FATAL_ERROR "lumora_fuzz_target needs NAME, SOURCES and CORPUS")
  endif()
  get_filename_component(corpus ${ARG_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "The seed corpus of ${ARG_NAME} is missing: ${corpus}")
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  lumora_warnings(${ARG_NAME})
  add_dependencies(fuzzers ${ARG_NAME})
  set_property(GLOBAL APPEND PROPERTY LUMORA_FUZZ_TARGETS "${ARG_NAME}\t$<TARGET_FILE:${ARG_NAME}>\t${corpus}")
endfunction()

# Written once every folder has registered its targets.
function(lumora_write_fuzz_manifest)
  get_property(targets GLOBAL PROPERTY LUMORA_FUZZ_TARGETS)
  list(JOIN targets "\n" lines)
  file(GENERATE OUTPUT ${LUMORA_FUZZ_MANIFEST} CONTENT "${lines}\n")
endfunction()

if(LUMORA_BUILD_FUZZERS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL lumora_write_fuzz_manifest)
endif()
