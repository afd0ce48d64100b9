# Windowing a 16-bit slice side by side with DCMTK's DicomImage.
find_package(DCMTK CONFIG REQUIRED)
target_link_libraries(${n} PRIVATE kivra_image DCMTK::dcmimgle DCMTK::dcmdata)
