# The unsharp mask's preview per slider step on the real control, on generated large images.
target_link_libraries(${n} PRIVATE orvoview_viewer_engine orvo_fixtures Qt6::Widgets)
target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(${n} kivra)  # the library it loads at run time, built with it
