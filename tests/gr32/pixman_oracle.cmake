# pixman is the oracle of the blending tests; the product never links it.
pkg_check_modules(GR32_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
if(TARGET gr32_tests)
    target_link_libraries(gr32_tests PRIVATE PkgConfig::GR32_PIXMAN)
endif()
