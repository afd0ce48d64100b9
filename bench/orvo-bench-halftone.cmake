# The peer is Qt's smooth image scaling.
target_link_libraries(${n} PRIVATE Qt6::Gui)
