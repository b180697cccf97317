# One Debian package, corvane, holds both programs and everything they load: libquorbel.so and
# the dialog's Qt window go to /usr/lib, where the programs in /usr/bin look for them (../lib).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "netlisters developers <netlisters@localhost>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "netlist formatters for KiCad designs: corvane and dravelnet")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[corvane writes a KiCad netlist as a wire list: a title block, a component
list with one row per part, and one block per net with one row per pin, in
fixed-width columns. dravelnet writes it as a Dravel netlist: a comment
header, then one block per part with one row per pin that names its net.

Both read the S-expression and XML netlists of KiCad 5 to 10 through
libquorbel, the netlist access library shipped with them. They ask for the
output file in a small window where a display is available, else on the
terminal, or take it from --output; either can be added to KiCad's netlist
export dialog as a custom generator.]=])
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debug information stays in the build tree; the package ships what runs.
set(CPACK_STRIP_FILES ON)

# The libraries the programs, libquorbel.so and the Qt window link are found by dpkg-shlibdeps
# (package dpkg-dev), with the versions this build needs. What no link shows is named here:
# Qt picks its platform plugin at run time, and on a desktop with no X server the Wayland one
# is the only one that can show the window. (The X11 plugin comes with libqt6gui6.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NETLISTERS_WITH_QT)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-wayland)
endif()

include(CPack)
