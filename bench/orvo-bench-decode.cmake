find_package(DCMTK REQUIRED CONFIG)
target_link_libraries(orvo-bench-decode PRIVATE kivra_codecs DCMTK::dcmdata DCMTK::dcmjpeg DCMTK::dcmjpls)
# DCMTK's own CharLS ahead of every other library: its JPEG-LS decoder calls the
# old CharLS functions by name, and the system CharLS our decoder links (same
# names, other arguments) answered them instead, writing through a stray pointer.
target_link_options(orvo-bench-decode BEFORE PRIVATE "LINKER:--push-state,--no-as-needed"
                    "$<TARGET_FILE:DCMTK::dcmtkcharls>" "LINKER:--pop-state")
