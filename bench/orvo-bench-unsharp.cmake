# The unsharp mask's preview per slider step on the real control, on generated large images.
target_link_libraries(${n} PRIVATE orvoview_viewer_engine orvo_fixtures Qt6::Widgets)
target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
