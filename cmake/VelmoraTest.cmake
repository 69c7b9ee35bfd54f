include(GoogleTest)

# velmora_test(NAME name LABEL label SOURCES files... [LIBS libs...] [ENVIRONMENT VAR=value...])
# Builds one GoogleTest program and registers each of its tests with CTest under the label, run
# with the given environment variables set.
function(velmora_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${T_ENVIRONMENT}"
    TEST_PREFIX "${T_LABEL}.")
endfunction()
