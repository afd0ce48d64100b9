# Dragging the window over a 4x4 viewer grid with All, against DCMTK's setWindow + getOutputData of the same 16 slices.
find_package(DCMTK CONFIG REQUIRED)
target_link_libraries(${n} PRIVATE orvoview_viewer_engine orvo_fixtures DCMTK::dcmimgle DCMTK::dcmdata Qt6::Widgets)
target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(${n} kivra)  # the library it loads at run time, built with it
