# cmake -DOBJDUMP=... -DPROGRAM=x.exe -P CheckImports.cmake
# Fails when PROGRAM imports a DLL that Windows does not carry itself, such as the compiler's
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll, or a DLL of a third-party library.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} shows no imported DLL at all: not a Windows program?")
endif()
set(foreign "")
foreach(import ${imports})
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|ntdll|msvcrt|ucrtbase|user32|gdi32|advapi32|shell32|ole32|comdlg32|comctl32|ws2_32|bcrypt)\\.dll$"
     AND NOT dll MATCHES "^api-ms-win-")
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} needs DLLs that Windows does not carry: ${foreign}")
endif()
message(STATUS "${PROGRAM} imports Windows' own DLLs only")
