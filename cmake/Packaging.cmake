# The Debian package (scripts/build-deb.sh): the installed program, its library, desktop entry,
# icons and AppStream file. Library dependencies come from dpkg-shlibdeps; the rest is named here:
# libobs's plugin modules (x264, FFmpeg, RTMP, the X11 and PipeWire captures), Qt's Wayland
# platform, the desktop portal and a font with Chinese glyphs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesklive)
set(CPACK_PACKAGE_VENDOR VeskLive)
set(CPACK_PACKAGE_CONTACT "VeskLive <support@vesklive.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "维斯克直播伴侣 - live streaming companion for VeskLive streamers")
set(CPACK_PACKAGE_DESCRIPTION
  "Sign in by scanning a QR code, compose the picture from sources in three scenes with a live preview, go live and record to MP4 while watching bitrate, frame rate, dropped frames, CPU and memory.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.vesklive.invalid/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libobs0 (>= 29), obs-studio (>= 29), obs-plugins (>= 29), fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-desktop-portal, pipewire")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-desktop-portal-wlr | xdg-desktop-portal-gnome | xdg-desktop-portal-kde")
# Only the program goes into the package (not the simulator, the tests or the benchmarks).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
