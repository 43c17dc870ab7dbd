# The Windows release: one ZIP with both programs and, for Windows users, the
# README, the licence, the third-party notices and the byte-order notes as plain
# text with CR LF line ends, all in one folder so that orderflip's About window
# finds its pages beside it. cpack --preset windows-x64 gives romtools-<version>-win64.zip.
install(TARGETS romdig RUNTIME DESTINATION .)
if(TARGET orderflip)
  install(TARGETS orderflip RUNTIME DESTINATION .)
endif()

# Copies a text file with CR LF line ends, filling in @PROJECT_VERSION@.
function(romtools_windows_text input output)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} text)
  string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()

set(windows_texts ${PROJECT_BINARY_DIR}/windows-zip)
romtools_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${windows_texts}/README.txt)
romtools_windows_text(${PROJECT_SOURCE_DIR}/LICENSE ${windows_texts}/LICENSE.txt)
romtools_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt
                      ${windows_texts}/THIRD-PARTY-NOTICES.txt)
# The About window's "Formati" page.
romtools_windows_text(${PROJECT_SOURCE_DIR}/converter/byte-orders.md ${windows_texts}/byte-orders.txt)
install(FILES ${windows_texts}/README.txt ${windows_texts}/LICENSE.txt ${windows_texts}/THIRD-PARTY-NOTICES.txt
              ${windows_texts}/byte-orders.txt DESTINATION .)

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
# The ZIP and cpack's work folder go into the build folder, wherever cpack is run.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)

# The ZIP's contents, checked on the build machine, without Wine.
if(ROMTOOLS_TESTS)
  add_test(NAME package_windows_zip
           COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/tests/windows_zip.sh ${PROJECT_BINARY_DIR}
                   romtools-${PROJECT_VERSION}-${windows_flavour} ${PROJECT_VERSION})
  set_tests_properties(package_windows_zip PROPERTIES LABELS package TIMEOUT 300)
endif()
