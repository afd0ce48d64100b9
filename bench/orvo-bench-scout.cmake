# Localizer lines while wheel-stepping a generated 200-slice CT with scouts in a 4x4 view, against the calculator alone.
target_link_libraries(${n} PRIVATE orvoview_viewer_form orvo_fixtures Qt6::Widgets)
target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# Both servers are loaded by path at run time.
add_dependencies(${n} kivra velkor)
