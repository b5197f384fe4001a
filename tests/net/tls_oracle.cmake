# OpenSSL plays the server of the TLS record tests, in process on memory
# buffers; the product reaches it only through the platform layer.
if(TARGET net_tests)
    pkg_check_modules(TLS_ORACLE REQUIRED IMPORTED_TARGET openssl)
    target_link_libraries(net_tests PRIVATE PkgConfig::TLS_ORACLE)
endif()
