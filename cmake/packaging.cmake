# What `cmake --install` puts on a system and how CPack turns the same rules into a .deb: the two
# commands, their man pages, the desktop entry, the icons, the AppStream metainfo, and the Debian
# package's changelog, copyright and lintian overrides. Nothing else of the build is installed.
include(GNUInstallDirs)

set(FV_APP_ID "org.folvane.Docs" CACHE STRING "The reverse-domain application identifier")
set(FV_PROJECT_URL "https://folvane.example.org" CACHE STRING "The project's home page")
set(FV_SCREENSHOT_URL "${FV_PROJECT_URL}/screenshots/${PROJECT_VERSION}" CACHE STRING
    "Where the files of packaging/screenshots are published; the metainfo names them there")
set(FV_PROJECT_LICENSE "" CACHE STRING "The app's own licence, as an SPDX expression")
set(FV_PACKAGE_MAINTAINER "Folvane Docs developers <maintainers@folvane.example.org>" CACHE STRING
    "The Debian package's maintainer")
set(FV_RELEASE_DATE "2026-12-16" CACHE STRING "The release date of this version")

set(FV_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(FV_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(FV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/folvane-docs)

install(TARGETS folvane-docs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(FV_BUILD_SERVER)
  install(TARGETS folvane-docs-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${FV_PACKAGING_DIR}/${FV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/host/app/icons/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${FV_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/host/app/icons/folvane-docs.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${FV_APP_ID}.svg)

# The metainfo names each screenshot's size, read from the committed PNG's header.
function(fv_png_size file width_var height_var)
  file(READ ${file} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  set(${width_var} ${width} PARENT_SCOPE)
  set(${height_var} ${height} PARENT_SCOPE)
endfunction()
fv_png_size(${FV_PACKAGING_DIR}/screenshots/page.png FV_SHOT_PAGE_WIDTH FV_SHOT_PAGE_HEIGHT)
fv_png_size(${FV_PACKAGING_DIR}/screenshots/dark.png FV_SHOT_DARK_WIDTH FV_SHOT_DARK_HEIGHT)
configure_file(${FV_PACKAGING_DIR}/${FV_APP_ID}.metainfo.xml.in ${FV_PACKAGING_OUT}/${FV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${FV_PACKAGING_OUT}/${FV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages and the changelog go in compressed, as Debian wants them; -n keeps the archive free of
# a time stamp so that two builds give the same package.
find_program(FV_GZIP gzip REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} -c
                        "import datetime,sys; print(datetime.date.fromisoformat(sys.argv[1]).strftime('%a, %d %b %Y 00:00:00 +0000'))"
                        ${FV_RELEASE_DATE}
                OUTPUT_VARIABLE FV_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(FV_COMPRESSED_FILES)
function(fv_compressed template output)
  configure_file(${template} ${FV_PACKAGING_OUT}/${output} @ONLY)
  add_custom_command(OUTPUT ${FV_PACKAGING_OUT}/${output}.gz
                     COMMAND ${FV_GZIP} -9nc ${FV_PACKAGING_OUT}/${output} > ${FV_PACKAGING_OUT}/${output}.gz
                     DEPENDS ${FV_PACKAGING_OUT}/${output} VERBATIM)
  set(FV_COMPRESSED_FILES ${FV_COMPRESSED_FILES} ${FV_PACKAGING_OUT}/${output}.gz PARENT_SCOPE)
endfunction()
fv_compressed(${FV_PACKAGING_DIR}/folvane-docs.1.in folvane-docs.1)
fv_compressed(${FV_PACKAGING_DIR}/changelog.in changelog)
install(FILES ${FV_PACKAGING_OUT}/folvane-docs.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(FV_BUILD_SERVER)
  fv_compressed(${FV_PACKAGING_DIR}/folvane-docs-server.1.in folvane-docs-server.1)
  install(FILES ${FV_PACKAGING_OUT}/folvane-docs-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${FV_PACKAGING_OUT}/changelog.gz DESTINATION ${FV_DOC_DIR})

# The copyright file lists the components inside the executables: from the component notices file
# when the build makes one, otherwise from the host libraries named here and the interface's
# installed modules.
set(FV_COPYRIGHT ${FV_PACKAGING_OUT}/copyright)
set(FV_COPYRIGHT_ARGS --out ${FV_COPYRIGHT} --ui ${CMAKE_SOURCE_DIR}/ui --source ${FV_PROJECT_URL})
if(FV_BUILD_SERVER)
  list(APPEND FV_COPYRIGHT_ARGS --host "cpp-httplib|${HTTPLIB_VERSION}|MIT|https://github.com/yhirose/cpp-httplib")
endif()
if(FV_PROJECT_LICENSE)
  list(APPEND FV_COPYRIGHT_ARGS --license ${FV_PROJECT_LICENSE})
endif()
set(FV_COPYRIGHT_DEPENDS ${FV_PACKAGING_DIR}/copyright.py ${CMAKE_SOURCE_DIR}/ui/package.json)
if(TARGET fv_notices)
  set(FV_NOTICES_FILE ${CMAKE_BINARY_DIR}/notices/component-notices.json)
  list(APPEND FV_COPYRIGHT_ARGS --notices ${FV_NOTICES_FILE})
  list(APPEND FV_COPYRIGHT_DEPENDS fv_notices ${FV_NOTICES_FILE})
endif()
add_custom_command(OUTPUT ${FV_COPYRIGHT} COMMAND Python3::Interpreter ${FV_PACKAGING_DIR}/copyright.py
                   ${FV_COPYRIGHT_ARGS} DEPENDS ${FV_COPYRIGHT_DEPENDS} VERBATIM)
install(FILES ${FV_COPYRIGHT} DESTINATION ${FV_DOC_DIR})
install(FILES ${FV_PACKAGING_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME folvane-docs)

# Generated files are made by the default build, so that `cmake --install` finds them.
add_custom_target(fv_packaging_files ALL DEPENDS ${FV_COMPRESSED_FILES} ${FV_COPYRIGHT})

# The .deb: `make package` (or `cmake --build build --target package`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folvane-docs)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local-first documentation editor")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${FV_PACKAGING_DIR}/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${FV_PROJECT_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Emoji page icons are drawn from the system's colour emoji font; the web engine's spell checker
# takes the system's dictionaries, and the interface speaks English and German.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, hunspell-en-us, hunspell-de-de")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 0)
include(CPack)
