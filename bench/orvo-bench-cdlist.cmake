find_package(ZLIB REQUIRED)
target_link_libraries(orvo-bench-cdlist PRIVATE orvoview_exam orvo_fixtures ZLIB::ZLIB Qt6::Widgets)
target_compile_definitions(orvo-bench-cdlist PRIVATE KIVRA_LIBRARY="$<TARGET_FILE:kivra>")
add_dependencies(orvo-bench-cdlist kivra)
