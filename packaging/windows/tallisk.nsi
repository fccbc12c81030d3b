; Tallisk's installer for Windows: per user, no administrator rights needed.
; Built by tools/package:
;   makensis -DVERSION=x.y.z -DEXE=path\tallisk.exe -DICON=app_icon.ico -DOUTFILE=setup.exe tallisk.nsi
; Silent use: setup.exe /S installs (and starts Tallisk); uninstall.exe /S removes it.
; With -DSIGN=command, the installer and its uninstaller are signed by "command FILE".

; A 64-bit installer: Tallisk is an x64 program, and Wine here runs 64-bit programs only.
Target amd64-unicode
!ifndef VERSION
  !error "VERSION must be defined"
!endif
!ifndef EXE
  !error "EXE must be defined"
!endif
!ifndef ICON
  !error "ICON must be defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE must be defined"
!endif

!ifdef SIGN
  ; Both run before the files are used: the uninstaller before it is packed into the
  ; installer, the installer once it is complete. A failure fails the build.
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Tallisk"
!define PUBLISHER "Tallisk developers"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallisk"
; Written by the per-machine package (tallisk.msi) for every user of the computer.
!define MACHINE_KEY "Software\Tallisk"
!define TRAY_WINDOW_CLASS "TalliskTrayWindow"
; How long a running Tallisk is given to quit: QUIT_STEPS rounds of at most QUIT_STEP_MS
; milliseconds each, a few seconds in all; then setup says what to do and stops.
!define QUIT_STEP_MS 250
!define QUIT_STEPS 40
!define /math QUIT_TOTAL_MS ${QUIT_STEP_MS} * ${QUIT_STEPS}
!define /math QUIT_SECONDS ${QUIT_TOTAL_MS} / 1000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Tallisk"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "All rights reserved"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Arabic"
; The installer speaks the user's display language: Arabic, or English for any other.
!include "${__FILEDIR__}/tallisk-texts.nsh"

; Asks every running Tallisk to quit the way Windows asks a program politely (WM_CLOSE to
; its hidden tray window, which ends the process) and waits, bounded, until each process is
; gone, so that its exe can be replaced or removed. Sets $R0 to "ok" or "running".
!macro QUIT_RUNNING_TALLISK un
Function ${un}QuitRunningTallisk
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $R0 "ok"
  StrCpy $2 0 ; the process asked last, awaited until it has ended
  StrCpy $3 0 ; rounds waited
  StrCpy $4 0 ; its window
  ${Do}
    FindWindow $0 "${TRAY_WINDOW_CLASS}" ""
    ${If} $0 P<> 0
    ${AndIf} $0 P<> $4
      ; The process is opened before it is asked, so its end can be awaited even after its
      ; window is gone. Each window is asked once: a request repeated is not a faster one.
      ${If} $2 P<> 0
        System::Call 'kernel32::CloseHandle(p r2)'
      ${EndIf}
      StrCpy $4 $0
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
      System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
      System::Call 'user32::PostMessageW(p r0, i 0x0010, p 0, p 0) i'
    ${ElseIf} $0 P= 0
    ${AndIf} $2 P= 0
      ${Break}
    ${EndIf}
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${QUIT_STEP_MS}) i .r1'
      ${If} $1 = 0 ; WAIT_OBJECT_0: that process has ended
        System::Call 'kernel32::CloseHandle(p r2)'
        StrCpy $2 0
      ${EndIf}
    ${Else}
      Sleep ${QUIT_STEP_MS}
    ${EndIf}
    IntOp $3 $3 + 1
    ${If} $3 >= ${QUIT_STEPS}
      StrCpy $R0 "running"
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $2 P<> 0
    System::Call 'kernel32::CloseHandle(p r2)'
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro QUIT_RUNNING_TALLISK ""
!insertmacro QUIT_RUNNING_TALLISK "un."

Section "Tallisk" SecProgram
  SectionIn RO
  SetRegView 64
  Call QuitRunningTallisk
  ${If} $R0 != "ok"
    MessageBox MB_OK|MB_ICONSTOP "$(STILL_RUNNING_INSTALL)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=tallisk.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tallisk.lnk" "$INSTDIR\tallisk.exe" "" "$INSTDIR\tallisk.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tallisk.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "$(START_AT_SIGN_IN)" SecSignIn
  SetRegView 64
  WriteRegStr HKCU "${RUN_KEY}" "Tallisk" '"$INSTDIR\tallisk.exe"'
SectionEnd

; Sets $R0 to the account this installer runs as ("DOMAIN\name") and $R1 to the one signed
; in to this Windows session; $R1 is empty when Windows does not say.
Function SessionAccounts
  Push $0
  Push $1
  Push $2
  ExpandEnvStrings $0 "%USERDOMAIN%"
  System::Call 'advapi32::GetUserNameW(w .r1, *i ${NSIS_MAX_STRLEN}) i'
  StrCpy $R0 "$0\$1"
  StrCpy $R1 ""
  ; WTS_CURRENT_SESSION (-1): WTSUserName (5), then WTSDomainName (7).
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 5, *p .r0, *i .r2) i .r2'
  ${If} $2 <> 0
    System::Call '*$0(&w${NSIS_MAX_STRLEN} .r1)'
    System::Call 'wtsapi32::WTSFreeMemory(p r0)'
    System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 7, *p .r0, *i .r2) i .r2'
    ${If} $2 <> 0
    ${AndIf} $1 != ""
      System::Call '*$0(&w${NSIS_MAX_STRLEN} .r2)'
      System::Call 'wtsapi32::WTSFreeMemory(p r0)'
      StrCpy $R1 "$2\$1"
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Section "-Start Tallisk"
  ; Started at the end of every install, silent ones included: the user (or the
  ; administrator's script) installs it to use it. But not as another account than the one
  ; signed in ("Run as different user"): the pages of the signed-in user would all be
  ; refused as another user's.
  Call SessionAccounts
  ${If} $R1 != ""
  ${AndIf} $R1 != $R0
    MessageBox MB_OK|MB_ICONINFORMATION "$(INSTALLED_FOR_ANOTHER_ACCOUNT)" /SD IDOK
    Return
  ${EndIf}
  ; Started with no handle of the installer's (DETACHED_PROCESS, none inherited): a caller
  ; that reads setup's output ("setup.exe /S | findstr ...") is not kept waiting for
  ; Tallisk's end.
  System::Alloc 104 ; STARTUPINFOW
  Pop $0
  System::Call '*$0(i 104)'
  System::Alloc 24 ; PROCESS_INFORMATION
  Pop $1
  System::Call 'kernel32::CreateProcessW(p 0, w `"$INSTDIR\tallisk.exe"`, p 0, p 0, i 0, i 0x00000008, p 0, w "$INSTDIR", p r0, p r1) i .r2'
  ${If} $2 <> 0
    System::Call '*$1(p .r3, p .r4)'
    System::Call 'kernel32::CloseHandle(p r3)'
    System::Call 'kernel32::CloseHandle(p r4)'
  ${EndIf}
  System::Free $0
  System::Free $1
SectionEnd

Function .onInit
  SetShellVarContext current
  ; Where an administrator installed Tallisk for every user, a copy of the user's own would
  ; start beside it at sign-in and find the port held: the machine's copy is the one to use.
  SetRegView 64
  ReadRegStr $0 HKLM "${MACHINE_KEY}" "InstallDir"
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONINFORMATION "$(INSTALLED_FOR_EVERY_USER)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext current
  Call un.QuitRunningTallisk
  ${If} $R0 != "ok"
    MessageBox MB_OK|MB_ICONSTOP "$(STILL_RUNNING_UNINSTALL)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  DeleteRegValue HKCU "${RUN_KEY}" "Tallisk"
  Delete "$SMPROGRAMS\Tallisk.lnk"
  ; What the installer put here and the icon file Tallisk writes beside itself; a folder the
  ; user chose may hold other things, so only these go, and the folder only when empty.
  Delete "$INSTDIR\tallisk.exe"
  Delete "$INSTDIR\app_icon.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; Tallisk's log; the user's settings in %APPDATA%\Tallisk stay.
  Delete "$LOCALAPPDATA\Tallisk\tallisk.log"
  Delete "$LOCALAPPDATA\Tallisk\tallisk.log.*"
  RMDir "$LOCALAPPDATA\Tallisk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
