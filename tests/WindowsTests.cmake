# Cross-compiled for Windows: GoogleTest from its Debian sources, and the
# suites that call nothing of POSIX, each run whole under Wine (CTest's
# cross-compiling emulator). The suites that run programs, pseudo-terminals
# and signals stay on Linux; the Linux build runs the golden cases and the
# examples against these .exe programs too (windows-program-tests).
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The Wine folder is made once, before the suites: Wine started by several
# of them at once in a folder not yet made can fail to find its own server.
add_test(NAME windows.wine-folder COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
set_tests_properties(windows.wine-folder PROPERTIES FIXTURES_SETUP wine-folder)

function(kvadrix_add_windows_test name)
    cmake_parse_arguments(PARSE_ARGV 1 test "" "" "SOURCES;LIBRARIES;DEFINITIONS")
    add_executable(${name} ${test_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${test_LIBRARIES} GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE ${test_DEFINITIONS})
    add_test(NAME windows.${name} COMMAND ${name})
    set_tests_properties(windows.${name} PROPERTIES FIXTURES_REQUIRED wine-folder)
endfunction()

kvadrix_add_windows_test(unit-tests
    SOURCES BlockTest.cpp CldataTest.cpp DialogueTest.cpp EncodingTest.cpp LoopTest.cpp NumberTest.cpp WordsTest.cpp
    LIBRARIES kvadrix-lib)
kvadrix_add_windows_test(legacy-unit-tests SOURCES LegacyTest.cpp LIBRARIES kvadrix-legacy-lib)
kvadrix_add_windows_test(batch-tests SOURCES BatchTest.cpp LIBRARIES kvadrix-batch-lib)
kvadrix_add_windows_test(mend-tests SOURCES MendTest.cpp LIBRARIES kvadrix-mend-lib)
kvadrix_add_windows_test(platform-tests SOURCES PlatformTest.cpp LIBRARIES kvadrix-lib)
kvadrix_add_windows_test(machine-tests
    SOURCES HeightFieldTest.cpp LimitsTest.cpp MachineProfileTest.cpp MachiningTimeTest.cpp
    LIBRARIES kvadrix-machine
    DEFINITIONS KVADRIX_PROFILE_TEMPLATE="${PROJECT_SOURCE_DIR}/docs/machines.toml")

# For the Windows cases of the Linux build: a reader that keeps an output
# from being replaced.
add_executable(hold-open windows/HoldOpen.cpp)
target_link_options(hold-open PRIVATE -municode)
