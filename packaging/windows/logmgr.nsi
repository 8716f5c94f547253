; The logmgr installer, built with makensis from an installed tree:
;   makensis -DVERSION=0.1.0 -DWIDTH=32 -DSTAGE=<install prefix> -DOUTFILE=<setup.exe> logmgr.nsi
; (the CMake target "installer" does this). It installs the files to
; Program Files\logmgr, registers the event source "Zephra" and, unless
; /NOSERVICE is given, installs and starts the logmgrd service. Silent with
; /S. The uninstaller stops and removes the service, unregisters the event
; source and removes what was installed; the service's log files in
; %ProgramData%\logmgr are left to the administrator.

Unicode true
!macro Required NAME
  !ifndef ${NAME}
    !error "define VERSION, WIDTH (32 or 64), STAGE and OUTFILE"
  !endif
!macroend
!insertmacro Required VERSION
!insertmacro Required WIDTH
!insertmacro Required STAGE
!insertmacro Required OUTFILE

!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\logmgr"

Name "logmgr ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
!if ${WIDTH} == 64
  InstallDir "$PROGRAMFILES64\logmgr"
!else
  InstallDir "$PROGRAMFILES\logmgr"
!endif

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Runs logmgrd.exe with the arguments; a failure is shown (or, silent,
; noted in the exit code) and the installation goes on.
!macro RunLogmgrd ARGUMENTS WHAT
  DetailPrint "logmgrd ${ARGUMENTS}"
  ExecWait '"$INSTDIR\bin\logmgrd.exe" ${ARGUMENTS}' $0
  ${If} $0 != 0
    MessageBox MB_ICONEXCLAMATION "${WHAT} failed (logmgrd exit status $0)." /SD IDOK
    SetErrorLevel 2
  ${EndIf}
!macroend

Section "logmgr: library, tools, headers, Python client" SecFiles
  SectionIn RO
  ; An installed service holds the files open: remove it first (it writes
  ; every queued record before it stops).
  ${If} ${FileExists} "$INSTDIR\bin\logmgrd.exe"
    ExecWait '"$INSTDIR\bin\logmgrd.exe" --uninstall-service'
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "logmgr ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  !insertmacro RunLogmgrd "--register-event-source" "Registering the event source"
SectionEnd

Section "logmgrd service, started now and with Windows" SecService
  !insertmacro RunLogmgrd "--install-service" "Installing the service"
  ${If} $0 == 0
    DetailPrint "net start logmgrd"
    ExecWait '"$SYSDIR\net.exe" start logmgrd' $0
    ${If} $0 != 0
      MessageBox MB_ICONEXCLAMATION "Starting the service failed (net exit status $0)." /SD IDOK
      SetErrorLevel 2
    ${EndIf}
  ${EndIf}
SectionEnd

Function .onInit
  !if ${WIDTH} == 64
    SetRegView 64
  !endif
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/NOSERVICE" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecService} 0
  ${EndIf}
FunctionEnd

Function un.onInit
  !if ${WIDTH} == 64
    SetRegView 64
  !endif
FunctionEnd

Section "Uninstall"
  ; Without a service installed this says so and changes nothing.
  ExecWait '"$INSTDIR\bin\logmgrd.exe" --uninstall-service'
  ExecWait '"$INSTDIR\bin\logmgrd.exe" --unregister-event-source'
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\lib"
  RMDir /r "$INSTDIR\include"
  RMDir /r "$INSTDIR\share"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
