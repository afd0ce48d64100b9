target_link_libraries(orvo-bench-exam PRIVATE orvoview_exam orvo_fixtures)
