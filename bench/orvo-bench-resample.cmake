target_link_libraries(orvo-bench-resample PRIVATE kivra_pixels)
