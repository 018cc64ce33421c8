# The Debian package (scripts/build-deb.sh): the installed program, its library, desktop entry,
# icons, AppStream file, manual page, copyright and changelog. Library dependencies come from dpkg-shlibdeps; the rest is named here:
# libobs's plugin modules (x264, FFmpeg, RTMP, the X11 and PipeWire captures), Qt's Wayland
# platform, the desktop portal and a font with Chinese glyphs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesklive)
set(CPACK_PACKAGE_VENDOR VeskLive)
set(CPACK_PACKAGE_CONTACT "VeskLive <support@vesklive.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "维斯克直播伴侣 - live streaming companion for VeskLive streamers")
set(CPACK_PACKAGE_DESCRIPTION
  "Sign in by scanning a QR code, compose the picture from sources in three\n"
  "scenes with a live preview, go live and record to MP4 while watching\n"
  "bitrate, frame rate, dropped frames, CPU and memory.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})

# A development build talks to the simulator: its package says so in its version, so apt never takes
# it for the production one.
# Each Debian release gets a package of its own, built there and named for it ("~deb12", "~deb13"),
# since libobs, Qt and FFmpeg differ between them.
set(VESK_PACKAGE_VERSION ${PROJECT_VERSION})
set(vesk_debian_release "")
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release vesk_os_lines REGEX "^(ID|VERSION_ID)=")
  if("ID=debian" IN_LIST vesk_os_lines)
    foreach(line ${vesk_os_lines})
      if(line MATCHES "^VERSION_ID=\"?([0-9]+)")
        set(vesk_debian_release ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
endif()
if(vesk_debian_release)
  string(APPEND VESK_PACKAGE_VERSION "~deb${vesk_debian_release}")
endif()
if(VESK_ENVIRONMENT STREQUAL "development")
  string(APPEND VESK_PACKAGE_VERSION "~dev")
endif()
set(CPACK_PACKAGE_VERSION ${VESK_PACKAGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.vesklive.invalid/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libobs0 (>= 29), obs-studio (>= 29), obs-plugins (>= 29), fonts-wqy-microhei")
# From Debian 13 on, Qt's SVG image and icon plugins (the title bar's buttons, the source icons) are
# a package of their own that Qt's GUI library only recommends.
if(vesk_debian_release AND vesk_debian_release GREATER_EQUAL 13)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-svg-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, qt6-translations-l10n, xdg-desktop-portal, pipewire, dragonfly-reverb-lv2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-desktop-portal-wlr | xdg-desktop-portal-gnome | xdg-desktop-portal-kde")
# The documents Debian asks of every package: copyright, changelog (named for the package's version)
# and the manual page, the last two compressed as Debian compresses them (no time stamp).
set(doc_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${doc_out}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/VeskLive.1 ${doc_out}/VeskLive.1 @ONLY)
set(compressed_docs)
foreach(document changelog VeskLive.1)
  add_custom_command(OUTPUT ${doc_out}/${document}.gz
    COMMAND gzip -9nf -k ${doc_out}/${document}
    DEPENDS ${doc_out}/${document}
    VERBATIM)
  list(APPEND compressed_docs ${doc_out}/${document}.gz)
endforeach()
add_custom_target(package_documents ALL DEPENDS ${compressed_docs})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vesklive)
install(FILES ${doc_out}/VeskLive.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Only the program goes into the package (not the simulator, the tests or the benchmarks).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
