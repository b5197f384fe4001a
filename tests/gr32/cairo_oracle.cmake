# cairo is the oracle of the polygon fill tests; the product never links it.
pkg_check_modules(GR32_CAIRO REQUIRED IMPORTED_TARGET cairo)
if(TARGET gr32_tests)
    target_link_libraries(gr32_tests PRIVATE PkgConfig::GR32_CAIRO)
endif()
