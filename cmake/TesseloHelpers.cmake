# Shared helpers for the host libraries, the plug-in and the tests.

# tesselo_host_library(NAME DEPENDS <targets...>)
# A shared host library made of every .h/.cpp in the calling folder and its subfolders (the
# platform's include paths: coreplugin/editormanager/..., utils/theme/...). It is linked from
# the object library NAMEObjects, which a program may link instead, to carry the host's code
# itself rather than load the library (tesselo-cli).
function(tesselo_host_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(cpp_sources)
        add_library(${name}Objects OBJECT ${sources})
        target_include_directories(${name}Objects PUBLIC ${PROJECT_SOURCE_DIR}/host)
        target_link_libraries(${name}Objects PUBLIC ${ARG_DEPENDS})
        add_library(${name} SHARED $<TARGET_OBJECTS:${name}Objects>)
        # Its objects hold the meta-object code already.
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/host)
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    else()
        # A module with headers only (or none yet) is an interface library.
        add_library(${name} INTERFACE ${sources})
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/host)
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    endif()
endfunction()

# Directory where each test keeps its own settings folder.
set(TESSELO_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)

# tesselo_add_test(<tst_name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value...>]
#                  [LABELS <labels...>] [TIMEOUT <seconds>])
# Adds one QtTest executable and registers it with CTest. Every test runs under the
# offscreen platform with a settings folder of its own.
function(tesselo_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    if(TESSELO_SANITIZE)
        # Instrumented code runs a few times slower.
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSELO_HOST_SETTINGS_PATH=${TESSELO_TEST_HOME}/${name};XDG_CONFIG_HOME=${TESSELO_TEST_HOME}/${name}/xdg;${ARG_ENVIRONMENT}")
endfunction()

# tesselo_auto_tests(LIBS <targets...>)
# One test per tst_*.cpp file in the calling folder, each linked against LIBS.
function(tesselo_auto_tests)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(file ${tests})
        get_filename_component(name ${file} NAME_WE)
        tesselo_add_test(${name} SOURCES ${file} LIBS ${ARG_LIBS})
    endforeach()
endfunction()
