# velmora_fuzz_target(NAME <name> SOURCES <files>... [LIBS <libs>...])
#
# Builds the fuzz target <name> from SOURCES, which define RunFuzzInput (support/fuzz_input.h).
# With VELMORA_FUZZ (the fuzz preset) it is a libFuzzer binary <name>_fuzz; otherwise a replay
# program <name>_fuzz_replay that CTest runs over the committed seed corpus in the folder's
# corpus/ (test fuzz.<name>_corpus, label fuzz), so a sanitizer build replays every corpus with
# the test suite.
include_guard(GLOBAL)

set(VELMORA_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz target runs in its CTest run")

# velmora_fuzz_run(NAME <name>)
# With VELMORA_FUZZ: adds the libFuzzer binary <name>_fuzz to the target velmora_fuzzers and a
# short run of it (test fuzz.<name>_run, label fuzz) over the folder's corpus/. New inputs go to
# a scratch folder of the build; the committed corpus is only read.
function(velmora_fuzz_run)
  cmake_parse_arguments(F "" "NAME" "" ${ARGN})
  if(NOT TARGET velmora_fuzzers)
    add_custom_target(velmora_fuzzers)
  endif()
  add_dependencies(velmora_fuzzers ${F_NAME}_fuzz)
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_found)
  file(MAKE_DIRECTORY ${scratch})
  add_test(NAME fuzz.${F_NAME}_run
           COMMAND ${F_NAME}_fuzz -max_total_time=${VELMORA_FUZZ_SECONDS} -timeout=10
                   -rss_limit_mb=2048 -print_final_stats=1 ${scratch}
                   ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  set_tests_properties(fuzz.${F_NAME}_run PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()

function(velmora_fuzz_target)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(support ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/support)
  set(target ${F_NAME}_fuzz_target)
  add_library(${target} STATIC ${F_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${target} PUBLIC ${F_LIBS})

  if(VELMORA_FUZZ)
    add_executable(${F_NAME}_fuzz ${support}/libfuzzer_main.cpp)
    target_link_libraries(${F_NAME}_fuzz PRIVATE ${target})
    target_link_options(${F_NAME}_fuzz PRIVATE -fsanitize=fuzzer)
    velmora_fuzz_run(NAME ${F_NAME})
  else()
    add_executable(${F_NAME}_fuzz_replay ${support}/replay_main.cpp)
    target_link_libraries(${F_NAME}_fuzz_replay PRIVATE ${target})
    add_test(NAME fuzz.${F_NAME}_corpus
             COMMAND ${F_NAME}_fuzz_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
    set_tests_properties(fuzz.${F_NAME}_corpus PROPERTIES LABELS fuzz)
  endif()
endfunction()

# velmora_fuzz_corpus_maker(NAME <name> SOURCES <files>... [LIBS <libs>...])
# The program that writes a target's seed corpus, built on request only:
#   cmake --build build/debug --target <name>_make_corpus
#   build/debug/fuzz/<name>/<name>_make_corpus fuzz/<name>/corpus
function(velmora_fuzz_corpus_maker)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME}_make_corpus EXCLUDE_FROM_ALL ${F_SOURCES})
  target_include_directories(${F_NAME}_make_corpus PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${F_NAME}_make_corpus PRIVATE ${F_LIBS})
endfunction()
