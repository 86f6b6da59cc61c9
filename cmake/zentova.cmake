# Helpers shared by every folder's CMakeLists.

# zentova_wanted(<subsystem> <out-var>): honours ZENTOVA_ONLY.
function(zentova_wanted name out)
  if(NOT ZENTOVA_ONLY OR name IN_LIST ZENTOVA_ONLY)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# zentova_library(<target> LINKS <libs...>): a static library of every .cpp/.h in the
# calling folder (not its sub-folders). Include paths are rooted at src/, so code
# writes #include "common/conversions.h".
function(zentova_library target)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Program entries (main.cpp, *_main.cpp) belong to executables, not to the library.
  list(FILTER sources EXCLUDE REGEX "/([a-z_]*_)?main\\.cpp$")
  if(sources MATCHES "\\.cpp")
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  else()
    # A layer with no code yet still takes part in the link graph.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# zentova_test(<subsystem> LINKS <libs...>): one GoogleTest executable of every
# .cpp in tests/<subsystem>/, registered with CTest test by test.
function(zentova_test subsystem)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.h)
  if(NOT sources)
    return()
  endif()
  foreach(lib IN LISTS ARG_LINKS)
    if(lib MATCHES "^zentova_" AND NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  set(target ${subsystem}_tests)
  # The folders live in one generated file (tests/test_paths.h), so that the test sources compile
  # to the same objects in any clone and the compiler cache serves them.
  set(paths ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(CONFIGURE OUTPUT ${paths} CONTENT
       "const char* ZentovaTestDataDir() { return \"${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/data\"; }\nconst char* ZentovaDistDir() { return \"${ZENTOVA_DIST_DIR}\"; }\n")
  add_executable(${target} ${sources} ${paths})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -include test_paths.h)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${subsystem})
endfunction()

# zentova_program(<target> SOURCES ... LINKS ...): a deliverable placed in dist/.
function(zentova_program target)
  cmake_parse_arguments(ARG "" "SUBDIR" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZENTOVA_DIST_DIR}/${ARG_SUBDIR})
endfunction()
