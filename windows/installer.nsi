; The Windows installer of corvane and dravelnet, made by the build's target windows-package
; (tools/package-windows), which passes the folder of the files to ship and the release's facts:
;
;   makensis -NOCD -DVERSION=1.0.0 -DSTAGE=FOLDER -DICON=corvane.ico -DCOPYRIGHT=TEXT
;            -DPUBLISHER=TEXT -DOUTFILE=corvane-1.0.0-setup.exe windows/installer.nsi
;
; It installs for the user who runs it, with no administrator rights, into
; %LOCALAPPDATA%\Programs\Corvane and HKCU; run elevated, it offers (and in silent mode takes)
; an installation for all users, into Program Files and HKLM. /CurrentUser and /AllUsers choose
; on the command line, /AddToPath selects the PATH component, /S installs silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT_NAME "Corvane and dravelnet"
; Apps & features lists what this key holds; the install mode and folder are read back from it
; too, so that an installation leaves one key and nothing else in the registry.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"
!define ENVIRONMENT_KEY "Environment"

; Highest: a user without administrator rights starts it without any prompt and installs for
; themself; an administrator confirms the elevation and may then install for everybody.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Corvane"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT_NAME} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The installer's own file properties, as the programs have theirs.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Corvane"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT_NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "corvane-${VERSION}-setup.exe"

; The files the installer puts in the install folder; the uninstaller removes these and no
; other, so that a file the user left there keeps the folder and itself.
!macro InstalledFiles ACTION
  !insertmacro ${ACTION} "corvane.exe"
  !insertmacro ${ACTION} "corvane.com"
  !insertmacro ${ACTION} "dravelnet.exe"
  !insertmacro ${ACTION} "dravelnet.com"
  !insertmacro ${ACTION} "quorbel.dll"
  !insertmacro ${ACTION} "LICENSE.txt"
  !insertmacro ${ACTION} "README.txt"
!macroend
!macro InstallFile NAME
  File "${STAGE}/${NAME}"
!macroend
!macro RemoveFile NAME
  Delete "$INSTDIR\${NAME}"
!macroend

Section "Corvane and dravelnet" SectionPrograms
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro InstalledFiles InstallFile
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Corvane.lnk" "$INSTDIR\corvane.exe" "" "$INSTDIR\corvane.exe" 0 \
    SW_SHOWNORMAL "" "Write a wire list netlist of a circuit design"
  CreateShortcut "$SMPROGRAMS\dravelnet.lnk" "$INSTDIR\dravelnet.exe" "" "$INSTDIR\dravelnet.exe" 0 \
    SW_SHOWNORMAL "" "Write a Dravel netlist of a circuit design"
SectionEnd

; Off by default: KiCad's generator line names the installed program by its full path, which is
; all most users need, and a PATH entry reaches every console and program of the user.
Section /o "Add to my PATH" SectionPath
  Call AddToPath
SectionEnd

; Last, so that the size counts every file.
Section "-Apps & features entry"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvane.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPrograms} \
    "corvane and dravelnet (each for the desktop, .exe, and the console, .com) and their library quorbel.dll, with Start menu entries."
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPath} \
    "Lets a console start corvane and dravelnet by name. The entry goes to your own PATH and is removed again by the uninstaller."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AddToPath" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  !insertmacro InstalledFiles RemoveFile
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Corvane.lnk"
  Delete "$SMPROGRAMS\dravelnet.lnk"
  Call un.RemoveFromPath
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

; PathWithout: the ;-separated list LIST without the entries that name FOLDER (with or without
; a closing backslash, in any case, as Windows compares folder names); every other entry, empty
; ones included, keeps its place and its spelling.
;   Push LIST, Push FOLDER, Call PathWithout, Pop RESULT
!macro PathWithoutFunction PREFIX
Function ${PREFIX}PathWithout
  Exch $1          ; FOLDER
  Exch
  Exch $0          ; LIST
  Push $2          ; the result so far
  Push $3          ; the entry being read
  Push $4          ; the character at $5
  Push $5
  Push $6          ; the number of entries kept
  StrCpy $2 ""
  StrCpy $3 ""
  StrCpy $5 0
  StrCpy $6 0
  ${Do}
    StrCpy $4 $0 1 $5
    ${If} $4 == ";"
    ${OrIf} $4 == ""
      ${If} $3 == $1
      ${OrIf} $3 == "$1\"
        ; dropped
      ${Else}
        ${If} $6 > 0
          StrCpy $2 "$2;"
        ${EndIf}
        StrCpy $2 "$2$3"
        IntOp $6 $6 + 1
      ${EndIf}
      StrCpy $3 ""
      ${IfThen} $4 == "" ${|} ${ExitDo} ${|}
    ${Else}
      StrCpy $3 "$3$4"
    ${EndIf}
    IntOp $5 $5 + 1
  ${Loop}
  StrCpy $0 $2
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Exch
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro PathWithoutFunction ""
!insertmacro PathWithoutFunction "un."

; NSIS reads and writes strings of NSIS_MAX_STRLEN characters at most, the closing zero
; included: a longer PATH would come back cut, and writing it would lose its end. Such a PATH
; is left as it is, with a word to the user.
!define PATH_LENGTH_LIMIT ${NSIS_MAX_STRLEN}

; ReadUserPath: the user's PATH in $0, and in $1 "absent" (no such value), "unreadable" (a value
; too long for NSIS, or not a string, which ReadRegStr gives as an empty text with the error
; flag, just as it gives a missing one) or "read". An unreadable PATH must never be taken for an
; empty one: writing the new entry alone would put it in the place of the user's whole PATH.
!macro ReadUserPath
  ClearErrors
  ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
  ${If} ${Errors}
    StrCpy $1 "absent"
    StrCpy $2 0
    ${Do}
      ClearErrors
      EnumRegValue $3 HKCU "${ENVIRONMENT_KEY}" $2
      ${If} ${Errors}
      ${OrIf} $3 == ""
        ${ExitDo}
      ${EndIf}
      ${If} $3 == "Path"
        StrCpy $1 "unreadable"
        ${ExitDo}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
  ${Else}
    StrLen $1 $0
    IntOp $1 $1 + 1
    ; A text that fills the buffer may have been cut.
    ${If} $1 >= ${PATH_LENGTH_LIMIT}
      StrCpy $1 "unreadable"
    ${Else}
      StrCpy $1 "read"
    ${EndIf}
  ${EndIf}
!macroend

; Tells Windows' shell and the programs that listen that the environment changed, so that a
; console opened from Explorer from now on has the new PATH.
!macro AnnounceEnvironment
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:${ENVIRONMENT_KEY}" /TIMEOUT=1000
!macroend

Function AddToPath
  !insertmacro ReadUserPath
  ${If} $1 == "unreadable"
    MessageBox MB_OK|MB_ICONEXCLAMATION "Your PATH is too long for Setup to change it safely. Add $INSTDIR to it in the system's settings." /SD IDOK
    Return
  ${EndIf}
  StrLen $1 $0
  StrLen $2 $INSTDIR
  IntOp $1 $1 + $2
  IntOp $1 $1 + 2  ; the separator and the closing zero
  ${If} $1 > ${PATH_LENGTH_LIMIT}
    MessageBox MB_OK|MB_ICONEXCLAMATION "Your PATH is too long for Setup to change it safely. Add $INSTDIR to it in the system's settings." /SD IDOK
    Return
  ${EndIf}
  Push $0
  Push $INSTDIR
  Call PathWithout
  Pop $1
  ${IfNot} $1 S== $0
    DetailPrint "$INSTDIR is on the PATH already"
    Return
  ${EndIf}
  ; Appended after a separator even where the PATH ends in one, so that removing the entry
  ; gives back the PATH as it was, character for character.
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  ; The user's PATH is REG_EXPAND_SZ, so that the entries that name %USERPROFILE% and its kin go
  ; on working.
  WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $0
  DetailPrint "Added $INSTDIR to the PATH"
  !insertmacro AnnounceEnvironment
FunctionEnd

Function un.RemoveFromPath
  !insertmacro ReadUserPath
  ${If} $1 == "absent"
    Return
  ${EndIf}
  ${If} $1 == "unreadable"
    MessageBox MB_OK|MB_ICONEXCLAMATION "Your PATH is too long for the uninstaller to change it safely. Remove $INSTDIR from it in the system's settings." /SD IDOK
    Return
  ${EndIf}
  Push $0
  Push $INSTDIR
  Call un.PathWithout
  Pop $1
  ${If} $1 S== $0
    Return
  ${EndIf}
  ${If} $1 == ""
    DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
  ${Else}
    WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $1
  ${EndIf}
  DetailPrint "Removed $INSTDIR from the PATH"
  !insertmacro AnnounceEnvironment
FunctionEnd
