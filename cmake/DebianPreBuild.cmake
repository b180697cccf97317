# Run by cpack once the packages' files are in place and stripped (CPACK_PRE_BUILD_SCRIPTS), in
# the folder CPACK_TEMPORARY_DIRECTORY. Like Debian's own packages, the binaries carry no
# .comment and .note sections: the compiler's name and version, which nothing at run time
# reads.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(file IN LISTS files)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${OBJCOPY} --remove-section=.comment --remove-section=.note ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
