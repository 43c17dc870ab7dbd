# The Windows release: one ZIP with both programs, the README and the licence,
# all in one folder so that orderflip's About window finds the documents beside it.
# cpack --preset windows-x64 gives romtools-<version>-win64.zip.
install(TARGETS romdig RUNTIME DESTINATION .)
if(TARGET orderflip)
  install(TARGETS orderflip RUNTIME DESTINATION .)
endif()
# The About window's "Guida" and "Formati" open the README and the byte-order notes.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/converter/byte-orders.md DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(windows_flavour win64)
else()
  set(windows_flavour win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME romtools)
set(CPACK_PACKAGE_VENDOR "the romtools authors")
set(CPACK_PACKAGE_FILE_NAME romtools-${PROJECT_VERSION}-${windows_flavour})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
