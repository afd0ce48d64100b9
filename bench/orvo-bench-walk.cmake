# The walk's steps on the program's own windows against DCMTK's load + window of the images shown.
find_package(DCMTK CONFIG REQUIRED)
target_link_libraries(${n} PRIVATE ${ORVOVIEW_LIBS} orvo_fixtures DCMTK::dcmimgle DCMTK::dcmdata Qt6::Widgets)
target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(${n} kivra)  # the library it loads at run time, built with it
