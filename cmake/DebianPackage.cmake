# Two Debian packages from one build. corvane holds both programs, libquorbel.so and everything
# else; corvane-qt holds the dialog's Qt window alone, so that a server without a display never
# pulls in Qt. corvane recommends corvane-qt, which apt then installs by default on a desktop.
# Both libraries are private and sit in /usr/lib/corvane, where the programs in /usr/bin look
# for them ($ORIGIN/../lib/corvane): no ldconfig, no generic name in a system folder.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Without the window there is no corvane-qt.
if(NETLISTERS_WITH_QT)
  set(CPACK_COMPONENTS_ALL corvane qt)
else()
  set(CPACK_COMPONENTS_ALL corvane)
endif()
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The project makes the packages itself from its own release: Debian revision 1 of it, so the
# package version is 1.0.0-1 and its changelog is changelog.Debian.
set(NETLISTERS_DEBIAN_REVISION 1)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${NETLISTERS_DEBIAN_REVISION})
set(netlisters_debian_version ${PROJECT_VERSION}-${NETLISTERS_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE corvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The project has no mail host of its own. A name under .invalid (a top-level domain reserved
# never to exist) cannot be anybody else's address and says at once that it is no real one;
# a distributor puts their own here.
set(NETLISTERS_DEBIAN_MAINTAINER "corvane and dravelnet authors <maintainers@corvane.invalid>"
    CACHE STRING "Maintainer of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${NETLISTERS_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debug information stays in the build tree; the packages ship what runs.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianPreBuild.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianPostBuild.cmake)

set(CPACK_DEBIAN_CORVANE_PACKAGE_NAME corvane)
set(CPACK_DEBIAN_CORVANE_DESCRIPTION [=[netlist formatters for KiCad designs: corvane and dravelnet
corvane writes a KiCad netlist as a wire list: a title block, a component
list with one row per part, and one block per net with one row per pin, in
fixed-width columns. dravelnet writes it as a Dravel netlist: a comment
header, then one block per part with one row per pin that names its net.

Both read the S-expression and XML netlists of KiCad 5 to 10 through
libquorbel, the netlist access library shipped with them. They ask for the
output file on the terminal, or take it from --output; either can be added
to KiCad's netlist export dialog as a custom generator. The package
corvane-qt adds the small window they ask in where a display is available.]=])
set(CPACK_DEBIAN_QT_PACKAGE_NAME corvane-qt)
set(CPACK_DEBIAN_QT_DESCRIPTION [=[Qt window of the netlist formatters corvane and dravelnet
corvane and dravelnet write KiCad netlists as a wire list and as a Dravel
netlist. Where a display is available (X11 or Wayland), they ask for the
output file, and corvane for its two options, in a small Qt 6 window that
this package holds; without it they ask on the terminal.]=])

# The libraries the programs, libquorbel.so and the Qt window link are found by dpkg-shlibdeps
# (package dpkg-dev), with the versions this build needs: only the window's package depends on
# Qt. What no link shows is named here: the window binds to the programs it is loaded into, so
# it needs corvane of its own build, and Qt picks its platform plugin at run time, where on a
# desktop with no X server the Wayland one is the only one that can show the window. (The X11
# plugin comes with libqt6gui6.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_QT_PACKAGE_DEPENDS "corvane (= ${netlisters_debian_version}), qt6-wayland")
if(NETLISTERS_WITH_QT)
  set(CPACK_DEBIAN_CORVANE_PACKAGE_RECOMMENDS corvane-qt)
endif()

# What Debian wants in each package's /usr/share/doc/PACKAGE: the licence as a machine-readable
# copyright file, made from LICENSE, and a changelog made from the project's version. Only the
# packages install them (EXCLUDE_FROM_ALL keeps them out of a plain `cmake --install`, which
# cpack passes by naming each component).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE netlisters_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" netlisters_copyright_line "${netlisters_license}")
set(netlisters_copyright ${CMAKE_MATCH_1})
# The licence's text after its copyright line, each line indented and an empty one written as
# " .", as the format has it.
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n+" "" netlisters_license_text
       "${netlisters_license}")
string(REGEX REPLACE "\n+$" "" netlisters_license_text "${netlisters_license_text}")
string(REPLACE "\n\n" "\n.\n" netlisters_license_text "${netlisters_license_text}")
string(REPLACE "\n" "\n " netlisters_license_text "${netlisters_license_text}")
set(netlisters_debian_doc ${PROJECT_BINARY_DIR}/debian)
# Written only when the text changed, so that a new configure rebuilds nothing.
function(netlisters_write_if_changed file text)
  file(WRITE ${file}.new "${text}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()
# "Expat" is the name the format gives the MIT licence in this wording.
netlisters_write_if_changed(${netlisters_debian_doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: corvane and dravelnet

Files: *
Copyright: ${netlisters_copyright}
License: Expat

License: Expat
 ${netlisters_license_text}
")

# The changelog's date is the release's: SOURCE_DATE_EPOCH when set (tools/package takes it
# from the last commit), else the time of configuring.
string(TIMESTAMP netlisters_debian_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
netlisters_write_if_changed(${netlisters_debian_doc}/changelog.Debian
"corvane (${netlisters_debian_version}) unstable; urgency=medium

  * corvane and dravelnet ${PROJECT_VERSION}, packaged by their authors.

 -- ${NETLISTERS_DEBIAN_MAINTAINER}  ${netlisters_debian_date}
")
add_custom_command(OUTPUT ${netlisters_debian_doc}/changelog.Debian.gz
  COMMAND ${GZIP_EXECUTABLE} -9 -n -k -f ${netlisters_debian_doc}/changelog.Debian
  DEPENDS ${netlisters_debian_doc}/changelog.Debian
  COMMENT "Compressing the Debian changelog" VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${netlisters_debian_doc}/changelog.Debian.gz)
# lintian's overrides, each with its reason, are the same for both packages.
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${netlisters_debian_doc}/copyright ${netlisters_debian_doc}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
