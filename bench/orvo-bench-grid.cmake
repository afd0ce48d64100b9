# A viewer growing from 1x1 to 4x4 on a generated CT stack, cold and cached, against DCMTK's load + render.
find_package(DCMTK CONFIG REQUIRED)
target_link_libraries(${n} PRIVATE orvoview_viewer_engine orvo_fixtures DCMTK::dcmimgle DCMTK::dcmdata Qt6::Widgets)
target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(${n} kivra)  # the library it loads at run time, built with it
