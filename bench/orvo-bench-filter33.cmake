# A 3x3 filter of the imaging control, side by side with ImageMagick's convolution command.
target_link_libraries(${n} PRIVATE kivra_control)
