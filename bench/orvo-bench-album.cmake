target_link_libraries(orvo-bench-album PRIVATE orvoview_controls orvoview_exam orvo_fixtures Qt6::Widgets)
add_dependencies(orvo-bench-album kivra)  # the library it loads at run time, built with it
