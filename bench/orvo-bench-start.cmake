find_package(ZLIB REQUIRED)
target_link_libraries(orvo-bench-start PRIVATE ${ORVOVIEW_LIBS} orvo_fixtures ZLIB::ZLIB Qt6::Widgets)
target_compile_definitions(orvo-bench-start PRIVATE KIVRA_LIBRARY="$<TARGET_FILE:kivra>"
                           ORVOVIEW_PROGRAM="$<TARGET_FILE:orvoview>")
add_dependencies(orvo-bench-start kivra orvoview)
