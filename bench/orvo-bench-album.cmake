target_link_libraries(orvo-bench-album PRIVATE orvoview_controls orvoview_exam orvo_fixtures Qt6::Widgets)
