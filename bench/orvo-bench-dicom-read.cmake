find_package(DCMTK CONFIG REQUIRED)
target_link_libraries(orvo-bench-dicom-read PRIVATE kivra_dicom DCMTK::dcmdata)
