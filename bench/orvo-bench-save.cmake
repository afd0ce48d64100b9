find_package(DCMTK REQUIRED CONFIG)
target_link_libraries(orvo-bench-save PRIVATE kivra_control DCMTK::dcmdata DCMTK::dcmjpeg)
