find_package(DCMTK REQUIRED CONFIG)
target_link_libraries(orvo-bench-decode PRIVATE kivra_codecs DCMTK::dcmdata DCMTK::dcmjpeg DCMTK::dcmjpls)
