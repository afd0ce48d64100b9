# Load and first paint of a CT slice by the imaging control, side by side with DCMTK's load and render.
find_package(DCMTK CONFIG REQUIRED)
target_link_libraries(${n} PRIVATE kivra_control DCMTK::dcmimgle DCMTK::dcmdata)
