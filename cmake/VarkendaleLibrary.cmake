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

# vk_library(NAME <target> [DEPS <targets...>])
# A static library of every .cpp in the calling folder (main.cpp excluded).
function(vk_library)
  cmake_parse_arguments(VK "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()  # nothing built here yet
  endif()
  add_library(${VK_NAME} STATIC ${sources})
  target_include_directories(${VK_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  vk_existing(deps ${VK_DEPS})
  target_link_libraries(${VK_NAME} PUBLIC ${deps})
endfunction()

# vk_test(<dir> DEPS <targets...>): one test executable of every .cpp in tests/<dir>.
function(vk_test dir)
  cmake_parse_arguments(VK "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${dir} ${sources})
  target_include_directories(test_${dir} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vk_existing(deps ${VK_DEPS})
  target_link_libraries(test_${dir} PRIVATE ${deps} GTest::gtest GTest::gmock test_support)
  gtest_discover_tests(test_${dir}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
    target_link_libraries(${prefix}${name} PRIVATE ${libs} ${VK_LIBS})
  endforeach()
endfunction()
