find_package(ZLIB REQUIRED)
target_link_libraries(orvo-bench-crc PRIVATE kivra_control ZLIB::ZLIB)
