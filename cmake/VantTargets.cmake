# Helpers shared by every folder of the build.

# Every executable of a sanitized build gets the sanitizer defaults; WINDOWED marks one that opens
# windows.
function(vant_executable_defaults target)
    cmake_parse_arguments(ARG "WINDOWED" "" "" ${ARGN})
    vant_warnings(${target})
    if(VANT_SANITIZE AND ARG_WINDOWED)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaultsWindowed.cpp)
    elseif(VANT_SANITIZE)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
    endif()
endfunction()

# Warnings for our own code: -Wall -Wextra, clean.
function(vant_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A static library of ours: vant_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(vant_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        # A folder whose sources are still to come builds as an empty library.
        set(ARG_SOURCES "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
        file(WRITE "${ARG_SOURCES}" "")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC vant_juce ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    vant_warnings(${name})
endfunction()

# Embedded resources: every file under the given folders, as one juce binary-data target.
function(vant_resources target namespace)
    set(files)
    foreach(dir ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*")
        list(FILTER found EXCLUDE REGEX "(LICENCE|README)[^/]*$")
        list(APPEND files ${found})
    endforeach()
    list(SORT files)
    # The framework regenerates the data only when the list of files changes; a changed file
    # reconfigures, which writes the list anew.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
    juce_add_binary_data(${target} NAMESPACE ${namespace} HEADER_NAME ${namespace}.h SOURCES ${files})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
endfunction()

# A GoogleTest suite: vant_test(NAME SOURCES ... LIBS ... [LABELS ...] [DISPLAY] [SERIAL lockname])
# DISPLAY marks a suite that needs the X display that test.sh provides.
function(vant_test name)
    cmake_parse_arguments(ARG "DISPLAY" "SERIAL;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    # CTest runs each test case through this wrapper, which gives it a private home.
    set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR "/bin/sh;${PROJECT_SOURCE_DIR}/tests/private-home.sh")
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(ARG_DISPLAY)
        vant_executable_defaults(${name} WINDOWED)
    else()
        vant_executable_defaults(${name})
    endif()
    set(props)
    set(labels ${ARG_LABELS})
    if(ARG_DISPLAY)
        list(APPEND labels display)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    if(labels)
        list(APPEND props LABELS "${labels}")
    endif()
    list(APPEND props TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    if(ARG_SERIAL)
        list(APPEND props RESOURCE_LOCK ${ARG_SERIAL})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
