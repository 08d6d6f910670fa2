# The transport-stream parsing in plain C++ (no Qt): the PSI parser and its section layer,
# the CRC, the capture buffer and the block alignment. vk_stream builds on it; the fuzz
# build takes it alone.
set(VK_TS_PARSING_SOURCES crc32_mpeg2.cpp psi_parser.cpp psi_section.cpp ts_capture.cpp ts_align.cpp)
list(TRANSFORM VK_TS_PARSING_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

add_library(vk_ts_parsing STATIC ${VK_TS_PARSING_SOURCES})
set_target_properties(vk_ts_parsing PROPERTIES AUTOMOC OFF)
target_include_directories(vk_ts_parsing PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vk_ts_parsing PRIVATE vk_warnings)
