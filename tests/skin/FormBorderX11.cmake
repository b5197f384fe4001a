# The border's display tests read the screen through their own X connection
# and leave their screenshot in the build folder.
if(TARGET skin_x11_tests)
    pkg_check_modules(IP_SKIN_X11_TESTS REQUIRED IMPORTED_TARGET x11 xext)
    target_link_libraries(skin_x11_tests PRIVATE PkgConfig::IP_SKIN_X11_TESTS)
    target_compile_definitions(skin_x11_tests PRIVATE IP_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}")
endif()
