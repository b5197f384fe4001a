# The packed skin store read by an independent reader (check_skin_stream.py)
# and compared with ImageMagick's decoding of the artwork; the committed
# artwork compared with what its script draws today; and the contact sheet
# of all 89 pictures, written to <build>/skin-contact-sheet.png.
get_target_property(skin_stream_file skin_stream SKIN_STREAM)
get_target_property(skin_manifest skin_stream SKIN_MANIFEST)
set(IP_PYTHON3 /usr/bin/python3 CACHE FILEPATH "Python with Debian's modules")
add_test(NAME skin_stream_crosscheck
    COMMAND ${IP_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/skin/check_skin_stream.py
            ${skin_stream_file} ${skin_manifest})
add_test(NAME skin_artwork_matches_script
    COMMAND ${IP_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/skin/check_artwork.py
            ${CMAKE_SOURCE_DIR}/assets/skin)
add_test(NAME skin_contact_sheet
    COMMAND ${IP_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/skinpack/contact_sheet.py
            ${skin_stream_file} ${CMAKE_BINARY_DIR}/skin-contact-sheet.png)
set_tests_properties(skin_stream_crosscheck skin_artwork_matches_script skin_contact_sheet
    PROPERTIES LABELS unit)
