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
  target_link_libraries(${VK_NAME} PUBLIC ${VK_DEPS})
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
  target_link_libraries(test_${dir} PRIVATE ${VK_DEPS} GTest::gtest GTest::gmock test_support)
  gtest_discover_tests(test_${dir}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARKENDALE_TEST_DATA=${CMAKE_CURRENT_BINARY_DIR}/data;VARKENDALE_SOURCE=${PROJECT_SOURCE_DIR}")
endfunction()
