; The Windows installer: one 32-bit program for 32- and 64-bit Windows that
; installs the 64-bit executable on 64-bit Windows and the 32-bit one
; elsewhere, under one Add/Remove Programs entry.
;
; For the current user by default, with no elevation: into
; %LOCALAPPDATA%\Programs, the entry in HKCU. With /AllUsers, for every user
; of the machine: into Program Files, the entry in HKLM; that takes an
; administrator, and the installer says so and stops without one. The entry
; is written in the system's native registry view. The uninstaller removes
; every file, shortcut and key the installer made.
;
; makensis is given VERSION (major.minor.patch), EXE64, EXE32, LICENSE and
; README (the texts, with CRLF line endings), OUTFILE and, optionally, ICON.

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; The installed files take the time they are installed at, not the build's.
SetDateSave off

!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

!define NAME "Koch snowflake"
!define PUBLISHER "Koch snowflake developers"
!define PROGRAM "koch-snowflake.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\koch-snowflake"
; ERROR_ELEVATION_REQUIRED, the installer's status when /AllUsers is asked
; for without an administrator.
!define NEEDS_ADMINISTRATOR 740

Name "${NAME}"
OutFile "${OUTFILE}"
!ifdef ICON
  Icon "${ICON}"
  UninstallIcon "${ICON}"
!endif
LicenseData "${LICENSE}"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${NAME}"
VIAddVersionKey FileDescription "${NAME} installer"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "Copyright (c) ${PUBLISHER}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; 1 for all users (/AllUsers), empty for the current user.
Var allUsers

; Reads /AllUsers off the command line, checks an administrator runs it, and
; sets the shell folders and SHCTX (HKLM or HKCU) to match.
!macro ChooseUsers un
  ${${un}GetParameters} $0
  ClearErrors
  ${${un}GetOptions} $0 "/AllUsers" $1
  ${IfNot} ${Errors}
    StrCpy $allUsers 1
  ${EndIf}
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${If} $allUsers == 1
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_OK|MB_ICONSTOP "Installing or removing ${NAME} for all users takes an administrator: run this as one, or without /AllUsers for yourself only." /SD IDOK
      SetErrorLevel ${NEEDS_ADMINISTRATOR}
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ChooseUsers ""
  ; /D= on the command line has set the folder already.
  ${If} $INSTDIR == ""
    ${If} $allUsers == 1
      ${If} ${RunningX64}
        StrCpy $INSTDIR "$PROGRAMFILES64\${NAME}"
      ${Else}
        StrCpy $INSTDIR "$PROGRAMFILES\${NAME}"
      ${EndIf}
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${NAME}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "/oname=${PROGRAM}" "${EXE64}"
  ${Else}
    File "/oname=${PROGRAM}" "${EXE32}"
  ${EndIf}
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${PROGRAM}"

  StrCpy $0 '"$INSTDIR\${UNINSTALLER}"'
  ${If} $allUsers == 1
    StrCpy $0 "$0 /AllUsers"
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\${PROGRAM}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" UninstallString "$0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" QuietUninstallString "$0 /S"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoRepair 1
  ; In KiB, as Add/Remove Programs reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  IntFmt $1 "0x%08X" $1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" EstimatedSize $1
SectionEnd

Function un.onInit
  !insertmacro ChooseUsers "un."
FunctionEnd

Section Uninstall
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; The per-user programs folder too, if nothing else is in it: the
  ; installer makes it where it is missing.
  ${If} $allUsers != 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
