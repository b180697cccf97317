# Run by cpack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS), with their paths in
# CPACK_PACKAGE_FILES. cpack gives a package that holds a shared object under /usr/lib a
# postinst and a postrm that run ldconfig, also for a private folder such as /usr/lib/corvane,
# which ldconfig never reads: nothing needs them, so they are taken out again and the package
# is rebuilt with dpkg-deb. Any other maintainer script stops the build, since this would drop
# it unread.
find_program(DPKG_DEB dpkg-deb REQUIRED)
set(ldconfig_postinst "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"configure\" ]; then\n\tldconfig\nfi\n")
set(ldconfig_postrm "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"remove\" ]; then\n\tldconfig\nfi\n")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TEMPORARY_DIRECTORY}/without-ldconfig)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    if(EXISTS ${tree}/DEBIAN/${script})
      file(READ ${tree}/DEBIAN/${script} text)
      if(NOT text STREQUAL ldconfig_${script})
        message(FATAL_ERROR "${package}: the ${script} script does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE ${tree}/DEBIAN/${script})
    endif()
  endforeach()
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
