# A window/level change in the sited imaging control, side by side with DCMTK's setWindow + getOutputData.
find_package(DCMTK CONFIG REQUIRED)
target_link_libraries(${n} PRIVATE kivra_control DCMTK::dcmimgle DCMTK::dcmdata)
