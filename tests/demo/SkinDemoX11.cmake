# The demo's display tests ask the X server whether a compositing manager
# runs, through their own connection.
if(TARGET demo_x11_tests)
    pkg_check_modules(IP_DEMO_X11_TESTS REQUIRED IMPORTED_TARGET x11)
    target_link_libraries(demo_x11_tests PRIVATE PkgConfig::IP_DEMO_X11_TESTS)
endif()
