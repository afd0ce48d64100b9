# Thumbnails of the demo CT exam through the imaging control wrapper, side by side with DCMTK + libjpeg.
find_package(DCMTK CONFIG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(orvo-bench-examopen PRIVATE orvoview_exam DCMTK::dcmimgle DCMTK::dcmdata JPEG::JPEG Qt6::Widgets)
target_compile_definitions(orvo-bench-examopen PRIVATE KIVRA_LIBRARY="$<TARGET_FILE:kivra>"
                           DEMO_CD="${CMAKE_BINARY_DIR}/demo-cd")
add_dependencies(orvo-bench-examopen kivra)
if(TARGET demo-cd)
  add_dependencies(orvo-bench-examopen demo-cd)
endif()
