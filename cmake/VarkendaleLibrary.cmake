# vk_existing(<out> <names...>): the names that are targets, and any that are not ours.
# A subsystem library that has no sources yet is left out.
function(vk_existing out)
  set(kept)
  foreach(name ${ARGN})
    if(TARGET ${name} OR NOT name MATCHES "^vk_")
      list(APPEND kept ${name})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# Every subsystem library, most dependent first.
set(VK_ALL_LIBRARIES vk_app vk_reports vk_receiver vk_stream vk_controls vk_emulator vk_hardware vk_platform)

# The warnings every library and program is built with; errors in the test build.
option(VARKENDALE_WERROR "Treat warnings as errors" ${VARKENDALE_TESTS})
add_library(vk_warnings INTERFACE)
target_compile_options(vk_warnings INTERFACE -Wall -Wextra -Wshadow -Wno-unused-parameter
  $<$<BOOL:${VARKENDALE_WERROR}>:-Werror>)

# VARKENDALE_SANITIZE=address,undefined or thread: the whole build instrumented. With
# "undefined" a float converted to an integer that cannot hold it is caught too (gcc's
# "undefined" leaves that check out).
set(VARKENDALE_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")
if(VARKENDALE_SANITIZE)
  set(vk_sanitizers ${VARKENDALE_SANITIZE})
  if(vk_sanitizers MATCHES "(^|,)undefined(,|$)" AND NOT vk_sanitizers MATCHES "float-cast-overflow")
    string(APPEND vk_sanitizers ",float-cast-overflow")
  endif()
  add_compile_options(-fsanitize=${vk_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${vk_sanitizers})
endif()

# vk_library(NAME <target> [EXCLUDE <files...>] [DEPS <targets...>])
# A static library of every .cpp in the calling folder (main.cpp and the EXCLUDE files,
# built by a library of their own, left out).
function(vk_library)
  cmake_parse_arguments(VK "" "NAME" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(file ${VK_EXCLUDE})
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(REMOVE_ITEM sources ${file})
  endforeach()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()  # nothing built here yet
  endif()
  add_library(${VK_NAME} STATIC ${sources})
  target_include_directories(${VK_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  vk_existing(deps ${VK_DEPS})
  target_link_libraries(${VK_NAME} PUBLIC ${deps} PRIVATE vk_warnings)
endfunction()

# vk_test(<dir> DEPS <targets...>): one test executable of every .cpp in tests/<dir>.
function(vk_test dir)
  cmake_parse_arguments(VK "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${dir} ${sources})
  add_dependencies(vk_tests test_${dir})
  target_include_directories(test_${dir} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vk_existing(deps ${VK_DEPS})
  target_link_libraries(test_${dir} PRIVATE ${deps} GTest::gtest GTest::gmock test_support vk_warnings)
  if(VARKENDALE_SANITIZE MATCHES "thread")
    # The children a test starts (QProcess) leave the sanitizer's view of the test whole.
    target_sources(test_${dir} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/tsan_clone.cpp)
    target_link_libraries(test_${dir} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  # Labelled by their folder, so that a phase can run some programs' tests (ctest -L).
  gtest_discover_tests(test_${dir}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${dir})
endfunction()

# vk_programs(<prefix> <glob> [DASHES] [LIBS <targets...>]): one program per source file,
# named <prefix> + the file's name (with "-" for "_" under DASHES), linked with every
# subsystem library.
function(vk_programs prefix pattern)
  cmake_parse_arguments(VK "DASHES" "" "LIBS" ${ARGN})
  vk_existing(libs ${VK_ALL_LIBRARIES})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    if(VK_DASHES)
      string(REPLACE "_" "-" name ${name})
    endif()
    add_executable(${prefix}${name} ${src})
    target_link_libraries(${prefix}${name} PRIVATE ${libs} ${VK_LIBS} vk_warnings)
  endforeach()
endfunction()
