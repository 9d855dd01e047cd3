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
; Neither changes anything while the program it installed runs from its
; folder: interactively they say so and offer Retry and Cancel; silently
; they close its windows, as the user would, and wait for it to end. Every
; file is set aside before it is replaced or removed, so that a file that
; cannot be written or removed puts back what was there and ends the run
; with a status of its own (see the statuses below).
;
; English and Russian, chosen from the user's language as Windows does; the
; shortcut and the entry are named in that language.
;
; One installer or uninstaller runs at a time. It refuses a folder that holds
; files of its names it did not install, and a drive's root; whatever fails
; on the way (a full disk, a file that cannot be written, a folder that
; cannot be made) puts back every file as it was and removes the folders it
; made. Files are set aside under names that are free, so that no file of
; the user's is ever replaced or deleted. A run killed part-way leaves its
; record in the folder, from which the next run finishes or undoes it.
;
; makensis is given VERSION (major.minor.patch), COPYRIGHT (the licence's
; copyright line), EXE64, EXE32, LICENSE, README and README_RU (the texts,
; with CRLF line endings), OUTFILE and, optionally, ICON; this file is UTF-8
; (makensis -INPUTCHARSET UTF8).

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; The installed files take the time they are installed at, not the build's.
SetDateSave off

!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include MUI2.nsh

; The folder's name, the same in every language: scripts and upgrades find
; the program by it.
!define FOLDER "Koch snowflake"
!define PUBLISHER "Koch snowflake developers"
!define PROGRAM "koch-snowflake.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_PARENT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_PARENT}\koch-snowflake"
; The entry's own value that says this installer made UNINSTALL_PARENT, which
; the uninstaller then removes once it is empty.
!define MADE_PARENT "KochSnowflakeMadeUninstallKey"
; The entry's own values: the topmost folder the install made (its own
; folder, or the highest of the parents that were missing), which with the
; folders below it down to the installation's the uninstaller removes where
; they are empty; and the shortcut's name.
!define MADE_TOP "KochSnowflakeTopFolderMade"
!define SHORTCUT_NAME "KochSnowflakeShortcut"
; What an install before MADE_TOP recorded instead: every folder it made,
; deepest first, each followed by "|"; read for the topmost, then removed.
!define MADE_FOLDERS "KochSnowflakeMadeFolders"
; The record, in the folder, of a run in progress: written before the run's
; first rename or write there and removed once it has ended, so that a run
; killed part-way is finished or undone by the next one.
!define RECORD "run-in-progress.ini"
; The record's next version, written whole before it takes the record's
; place in one step: a run killed as it writes leaves the last one whole.
!define RECORD_NEXT "run-in-progress.new"
; Windows' limit on a path's length, its terminating null included.
!define MAX_PATH 260
; What every installer and uninstaller of the program holds while it runs.
!define MUTEX "Global\koch-snowflake-installer"
; How long, in milliseconds, a silent run waits for the program to end
; once its windows are closed.
!define CLOSE_WAIT 10000

; The statuses besides NSIS's own (0 done, 1 cancelled, 2 aborted), Windows'
; system error codes of the same meaning. ERROR_ACCESS_DENIED: a file could
; not be written or removed; ERROR_SHARING_VIOLATION: the program is running
; and did not end; ERROR_ELEVATION_REQUIRED: /AllUsers without an
; administrator.
!define FILE_FAILED 5
!define STILL_RUNNING 32
!define NEEDS_ADMINISTRATOR 740
; ERROR_FILE_EXISTS: the folder holds files of the installer's names that it
; did not install; ERROR_BAD_PATHNAME: /D= names a drive's root or a folder
; that cannot be made;
; ERROR_INSTALL_ALREADY_RUNNING: another installer or uninstaller runs.
!define NOT_OURS 80
!define BAD_FOLDER 161
!define ANOTHER_RUNNING 1618

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
; The pages' texts that name the program are the installer's own (see the
; language strings below): in Russian the name in quotes follows the word
; «программа», declined for each sentence.
!define MUI_ABORTWARNING_TEXT "$(abortWarning)"

!define MUI_PAGE_HEADER_TEXT "$(licenceTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(licenceSubtitle)"
!define MUI_LICENSEPAGE_TEXT_TOP "$(licenceTop)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(licenceBottom)"
!define MUI_LICENSEPAGE_BUTTON "$(licenceButton)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(directoryTop)"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FolderChosen
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_SUBTEXT "$(installingSubtitle)"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_HEADER_SUBTEXT "$(confirmSubtitle)"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(confirmTop)"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_SUBTEXT "$(uninstallingSubtitle)"
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English
!insertmacro MUI_LANGUAGE Russian

LangString productName ${LANG_ENGLISH} "Koch snowflake"
LangString productName ${LANG_RUSSIAN} "Снежинка Коха"
LangString publisher ${LANG_ENGLISH} "Koch snowflake developers"
LangString publisher ${LANG_RUSSIAN} "Разработчики «Снежинки Коха»"
; The name in the installer library's own sentences («Установка ...»,
; «Перед установкой ... ознакомьтесь...»), all of which take it in the
; genitive: in Russian, «программы» before the name in quotes.
LangString installerName ${LANG_ENGLISH} "Koch snowflake"
LangString installerName ${LANG_RUSSIAN} "программы «Снежинка Коха»"
; The page texts whose sentence takes the name in another case, or whose
; wording the library's does not give as the program says it: "licence",
; an accelerator on a word's first letter, the name in quotes unbroken
; (a no-break space) where a line could leave half of it alone.
LangString licenceTitle ${LANG_ENGLISH} "Licence Agreement"
LangString licenceTitle ${LANG_RUSSIAN} "Лицензионное соглашение"
LangString licenceSubtitle ${LANG_ENGLISH} "Please review the licence terms before installing Koch snowflake."
LangString licenceSubtitle ${LANG_RUSSIAN} "Перед установкой программы «Снежинка Коха» ознакомьтесь с лицензионным соглашением."
LangString licenceButton ${LANG_ENGLISH} "I &Agree"
LangString licenceButton ${LANG_RUSSIAN} "&Принимаю"
LangString uninstallButton ${LANG_ENGLISH} "&Uninstall"
LangString uninstallButton ${LANG_RUSSIAN} "&Удалить"
LangString licenceTop ${LANG_ENGLISH} "Press Page Down to see the rest of the agreement."
LangString licenceTop ${LANG_RUSSIAN} "Лицензионное соглашение приводится на английском языке."
LangString licenceBottom ${LANG_ENGLISH} "If you accept the terms of the agreement, click I Agree to continue. You must accept the agreement to install Koch snowflake."
LangString licenceBottom ${LANG_RUSSIAN} "Если вы принимаете условия соглашения, нажмите кнопку «Принимаю». Чтобы установить программу, необходимо принять соглашение."
LangString directoryTop ${LANG_ENGLISH} "Setup will install Koch snowflake in the following folder. To install in a different folder, click Browse and select another folder. Click Install to start the installation."
LangString directoryTop ${LANG_RUSSIAN} "Программа «Снежинка Коха» будет установлена в указанную папку. Чтобы установить её в другую папку, нажмите кнопку «Обзор» и выберите папку. Чтобы начать установку, нажмите кнопку «Установить»."
LangString installingSubtitle ${LANG_ENGLISH} "Please wait while Koch snowflake is being installed."
LangString installingSubtitle ${LANG_RUSSIAN} "Подождите, идёт копирование файлов программы «Снежинка Коха»…"
LangString abortWarning ${LANG_ENGLISH} "Are you sure you want to quit Koch snowflake${U+A0}Setup?"
LangString abortWarning ${LANG_RUSSIAN} "Прервать установку программы «Снежинка${U+A0}Коха»?"
LangString confirmSubtitle ${LANG_ENGLISH} "Remove Koch snowflake from your computer."
LangString confirmSubtitle ${LANG_RUSSIAN} "Программа будет удалена с этого компьютера."
LangString confirmTop ${LANG_ENGLISH} "Koch snowflake will be uninstalled from the following folder. Click Uninstall to start the uninstallation."
LangString confirmTop ${LANG_RUSSIAN} "Программа «Снежинка Коха» будет удалена из указанной папки. Чтобы начать удаление, нажмите кнопку «Удалить»."
LangString uninstallingSubtitle ${LANG_ENGLISH} "Please wait while Koch snowflake is being uninstalled."
LangString uninstallingSubtitle ${LANG_RUSSIAN} "Подождите, идёт удаление файлов программы «Снежинка Коха»…"
LangString running ${LANG_ENGLISH} "Koch snowflake is running. Close it and choose Retry, or choose Cancel to leave everything as it is."
LangString running ${LANG_RUSSIAN} "Программа «Снежинка Коха» сейчас запущена. Закройте её и повторите попытку или нажмите «Отмена», чтобы ничего не менять."
LangString needsAdministrator ${LANG_ENGLISH} "Only an administrator can install or remove Koch snowflake for all users. Start again as an administrator, or without /AllUsers to install or remove it for yourself only."
LangString needsAdministrator ${LANG_RUSSIAN} "Установить или удалить программу «Снежинка Коха» для всех пользователей может только администратор. Повторите запуск от имени администратора или запустите без ключа /AllUsers — тогда изменения коснутся только вас."
LangString notWritten ${LANG_ENGLISH} "Koch snowflake was not installed: $0 cannot be written. Nothing has been changed."
LangString notWritten ${LANG_RUSSIAN} "Программа «Снежинка Коха» не установлена: не удаётся записать файл $0. Ничего не изменено."
LangString notRemoved ${LANG_ENGLISH} "Koch snowflake was not removed: $0 cannot be deleted while another program uses it. Close that program and try again."
LangString notRemoved ${LANG_RUSSIAN} "Программа «Снежинка Коха» не удалена: файл $0 занят другой программой. Закройте её и попробуйте ещё раз."
LangString entryForUser ${LANG_ENGLISH} "Koch snowflake (this user)"
LangString entryForUser ${LANG_RUSSIAN} "Снежинка Коха (для текущего пользователя)"
LangString entryForAll ${LANG_ENGLISH} "Koch snowflake (all users)"
LangString entryForAll ${LANG_RUSSIAN} "Снежинка Коха (для всех пользователей)"
LangString anotherRunning ${LANG_ENGLISH} "Another installer or uninstaller of Koch snowflake is running. Let it finish, then try again."
LangString anotherRunning ${LANG_RUSSIAN} "Уже выполняется установка или удаление программы «Снежинка Коха». Дождитесь завершения и попробуйте ещё раз."
LangString notOurs ${LANG_ENGLISH} "Koch snowflake was not installed: $INSTDIR already holds $0, which is not from an installation of Koch snowflake. Choose another folder. Nothing has been changed."
LangString notOurs ${LANG_RUSSIAN} "Программа «Снежинка Коха» не установлена: в папке $INSTDIR уже есть файл $0, который не относится к этой программе. Выберите другую папку. Ничего не изменено."
LangString driveRoot ${LANG_ENGLISH} "Koch snowflake cannot be installed into $0: it is the root of a drive, or a folder that cannot be made. Choose another folder. Nothing has been changed."
LangString driveRoot ${LANG_RUSSIAN} "Программу «Снежинка Коха» нельзя установить в $0: это корень диска или папка, которую нельзя создать. Выберите другую папку. Ничего не изменено."
LangString pathTooLong ${LANG_ENGLISH} "Koch snowflake cannot be installed into $INSTDIR: its files' paths there would be longer than Windows allows. Choose a folder with a shorter path. Nothing has been changed."
LangString pathTooLong ${LANG_RUSSIAN} "Программу «Снежинка Коха» нельзя установить в $INSTDIR: пути к её файлам там были бы длиннее, чем допускает Windows. Выберите папку с более коротким путём. Ничего не изменено."
LangString otherForAll ${LANG_ENGLISH} "Koch snowflake is also installed for all users, in $1. This installs a copy of your own; the list of installed programs shows which copy is for whom."
LangString otherForAll ${LANG_RUSSIAN} "Программа «Снежинка Коха» уже установлена для всех пользователей в папке $1. Сейчас будет установлена ваша собственная копия; в списке установленных программ для каждой копии указано, для кого она установлена."
LangString otherForUser ${LANG_ENGLISH} "Koch snowflake is also installed for you alone, in $1. This installs a copy for all users; the list of installed programs shows which copy is for whom."
LangString otherForUser ${LANG_RUSSIAN} "Программа «Снежинка Коха» уже установлена только для вас в папке $1. Сейчас будет установлена копия для всех пользователей; в списке установленных программ для каждой копии указано, для кого она установлена."

Name "$(installerName)"
; The line under every page: the program's name and version, not the
; installer library's.
BrandingText "$(productName) ${VERSION}"
UninstallButtonText "$(uninstallButton)"
OutFile "${OUTFILE}"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} ProductName "Koch snowflake"
VIAddVersionKey /LANG=${LANG_ENGLISH} FileDescription "Koch snowflake installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} LegalCopyright "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} FileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} ProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} ProductName "Снежинка Коха"
VIAddVersionKey /LANG=${LANG_RUSSIAN} FileDescription "Установщик программы «Снежинка Коха»"
VIAddVersionKey /LANG=${LANG_RUSSIAN} CompanyName "Разработчики «Снежинки Коха»"
VIAddVersionKey /LANG=${LANG_RUSSIAN} LegalCopyright "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} FileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} ProductVersion "${VERSION}"

; 1 for all users (/AllUsers), empty for the current user.
Var allUsers
; The files of the folder, one name after another, each followed by "|".
!define FILES "${PROGRAM}|LICENSE.txt|README.txt|README.ru.txt|${UNINSTALLER}|"
; The files set aside so far, in the same form, each as its name followed by
; the suffix in aside.
Var setAside
Var aside
; The topmost folder the installation made, or "" where it made none.
Var madeTop

; Goes on only where no other installer or uninstaller of the program runs;
; the mutex is held until the process ends.
!macro OneAtATime
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${MUTEX}") p .r1 ?e'
  Pop $2
  ; ERROR_ALREADY_EXISTS
  ${If} $2 == 183
    MessageBox MB_OK|MB_ICONSTOP "$(anotherRunning)" /SD IDOK
    SetErrorLevel ${ANOTHER_RUNNING}
    Quit
  ${EndIf}
!macroend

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
      MessageBox MB_OK|MB_ICONSTOP "$(needsAdministrator)" /SD IDOK
      SetErrorLevel ${NEEDS_ADMINISTRATOR}
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

; The functions both the installer and the uninstaller use, once for each
; (the uninstaller's are named un.*).
!macro Functions un

; The id of a process whose executable is $INSTDIR's program, or 0: the one
; this installation put there, whoever started it.
Function ${un}RunningProgram
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $0 0
  ; Room for 4096 process ids.
  System::Alloc 16384
  Pop $1
  System::Call "kernel32::K32EnumProcesses(p r1, i 16384, *i .r2) i .r3"
  ${If} $3 != 0
    IntOp $2 $2 / 4
    ${For} $3 1 $2
      IntOp $4 $3 - 1
      IntOp $4 $4 * 4
      IntOp $4 $1 + $4
      System::Call "*$4(i .r4)"
      ; PROCESS_QUERY_LIMITED_INFORMATION
      System::Call "kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r5"
      ${If} $5 P<> 0
        System::Call "kernel32::QueryFullProcessImageNameW(p r5, i 0, w .r6, *i ${NSIS_MAX_STRLEN}) i .r7"
        System::Call "kernel32::CloseHandle(p r5)"
        ; StrCmp ignores case, as Windows' paths do.
        ${If} $7 != 0
        ${AndIf} $6 == "$INSTDIR\${PROGRAM}"
          StrCpy $0 $4
          ${Break}
        ${EndIf}
      ${EndIf}
    ${Next}
  ${EndIf}
  System::Free $1
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; Closes the visible top-level windows of process $0 as their close boxes
; do, and waits for it to end, CLOSE_WAIT at most.
Function ${un}CloseProgram
  Push $1
  Push $2
  Push $3
  ; SYNCHRONIZE
  System::Call "kernel32::OpenProcess(i 0x100000, i 0, i r0) p .r3"
  StrCpy $1 0
  ${Do}
    System::Call "user32::FindWindowExW(p 0, p r1, p 0, p 0) p .r1"
    ${If} $1 P= 0
      ${Break}
    ${EndIf}
    System::Call "user32::GetWindowThreadProcessId(p r1, *i .r2)"
    ${If} $2 == $0
      System::Call "user32::IsWindowVisible(p r1) i .r2"
      ${If} $2 != 0
        ; WM_CLOSE
        System::Call "user32::PostMessageW(p r1, i 0x10, p 0, p 0)"
      ${EndIf}
    ${EndIf}
  ${Loop}
  ${If} $3 P<> 0
    System::Call "kernel32::WaitForSingleObject(p r3, i ${CLOSE_WAIT})"
    System::Call "kernel32::CloseHandle(p r3)"
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; Goes on once the program of $INSTDIR is not running: interactively the
; user closes it and retries, or cancels; silently its windows are closed.
; Otherwise the run ends, with nothing changed.
Function ${un}NotWhileRunning
  ${Do}
    Call ${un}RunningProgram
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    ${If} ${Silent}
      Call ${un}CloseProgram
      Call ${un}RunningProgram
      ${If} $0 != 0
        SetErrorLevel ${STILL_RUNNING}
        Quit
      ${EndIf}
    ${Else}
      ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(running)" IDCANCEL`
        SetErrorLevel 1
        Quit
      ${EndIf}
    ${EndIf}
  ${Loop}
FunctionEnd

; The first name of the list in $1 into $0, taken off the list; "" at its
; end.
Function ${un}NextName
  Push $2
  ${WordFind} $1 "|" "+1" $0
  ${If} $0 == $1
    StrCpy $0 ""
  ${EndIf}
  StrLen $2 "$0|"
  StrCpy $1 $1 "" $2
  Pop $2
FunctionEnd

; The suffix into aside that no file of the folder has yet after any of the
; names: .old, else .old1, .old2 and on. A file of that name, the user's or
; left by an earlier run, is never touched.
Function ${un}FreeSuffix
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    StrCpy $aside ".old"
    ${If} $2 != 0
      StrCpy $aside ".old$2"
    ${EndIf}
    StrCpy $1 "${FILES}"
    ${Do}
      Call ${un}NextName
      ${If} $0 == ""
      ${OrIf} ${FileExists} "$INSTDIR\$0$aside"
        ${Break}
      ${EndIf}
    ${Loop}
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Sets aside each file of the folder that is there (NAME as NAME and the
; suffix in aside, which FreeSuffix has chosen). $0 is "" when all are, or
; the name of the one that cannot be; the caller puts back those set aside.
Function ${un}SetAside
  Push $1
  StrCpy $setAside ""
  StrCpy $1 "${FILES}"
  ${Do}
    Call ${un}NextName
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\$0"
      ClearErrors
      Rename "$INSTDIR\$0" "$INSTDIR\$0$aside"
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      StrCpy $setAside "$setAside$0|"
    ${EndIf}
  ${Loop}
  Pop $1
FunctionEnd

; Puts back the files set aside, over whatever was written in their place.
Function ${un}PutBack
  Push $0
  Push $1
  StrCpy $1 $setAside
  ${Do}
    Call ${un}NextName
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    Delete "$INSTDIR\$0"
    Rename "$INSTDIR\$0$aside" "$INSTDIR\$0"
  ${Loop}
  StrCpy $setAside ""
  Pop $1
  Pop $0
FunctionEnd

; $0 as it is where it is $INSTDIR or a folder above it, else "".
Function ${un}AboveFolder
  Push $1
  Push $2
  StrLen $1 $0
  StrCpy $2 $INSTDIR $1
  ${If} $1 == 0
  ${OrIf} $2 != $0
    StrCpy $0 ""
  ${Else}
    StrCpy $2 $INSTDIR 1 $1
    ${If} $2 != ""
    ${AndIf} $2 != "\"
      StrCpy $0 ""
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

; The higher of $0 and $1, each $INSTDIR, a folder above it or "", into $0.
Function ${un}HigherFolder
  Push $2
  Push $3
  StrLen $2 $0
  StrLen $3 $1
  ${If} $3 != 0
    ${If} $2 == 0
    ${OrIf} $3 < $2
      StrCpy $0 $1
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
FunctionEnd

; The topmost folder the entry says its install made, into $0, or "": its
; MADE_TOP, or the last whole folder of an older install's MADE_FOLDERS
; (a list NSIS may have cut short).
Function ${un}EntrysTopFolder
  Push $1
  Push $2
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" ${MADE_TOP}
  ${If} $0 == ""
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" ${MADE_FOLDERS}
    StrCpy $2 ""
    ${Do}
      Call ${un}NextName
      ${If} $0 == ""
        ${Break}
      ${EndIf}
      Call ${un}AboveFolder
      ${If} $0 != ""
        StrCpy $2 $0
      ${EndIf}
    ${Loop}
    StrCpy $0 $2
  ${EndIf}
  Call ${un}AboveFolder
  Pop $2
  Pop $1
FunctionEnd

; Removes $INSTDIR and each folder above it up to $0, the topmost the
; installation made, where they are empty; none where $0 is "".
Function ${un}RemoveMadeFolders
  Push $1
  Push $2
  Call ${un}AboveFolder
  StrCpy $1 $INSTDIR
  ${DoWhile} $0 != ""
    RMDir $1
    ${If} $1 == $0
      ${Break}
    ${EndIf}
    ${GetParent} $1 $2
    ${If} $2 == ""
    ${OrIf} $2 == $1
      ${Break}
    ${EndIf}
    StrCpy $1 $2
  ${Loop}
  Pop $2
  Pop $1
FunctionEnd

; Writes this run's record: the suffix in aside, the topmost folder made,
; and the stage in $0: "aside" while files are set aside, "writing" while
; the new ones are written, "done" once only the files set aside are left
; to remove.
; The error flag is set where it cannot be written.
Function ${un}Record
  Push $1
  Push $2
  StrCpy $1 "$INSTDIR\${RECORD_NEXT}"
  StrCpy $2 "$INSTDIR\${RECORD}"
  Delete $1
  ClearErrors
  WriteINIStr $1 run suffix $aside
  WriteINIStr $1 run made $madeTop
  WriteINIStr $1 run stage $0
  ${IfNot} ${Errors}
    ; MOVEFILE_REPLACE_EXISTING
    System::Call "kernel32::MoveFileExW(w r1, w r2, i 1) i .r1"
    ${If} $1 == 0
      SetErrors
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

; Finishes or undoes a run that ended part-way in this folder, as its
; record tells: one that was done has the files it set aside removed; any
; other has the files it wrote removed and those it set aside put back.
; $0 is the topmost folder that run made, or "". The record is removed.
Function ${un}FinishInterrupted
  Push $1
  Push $2
  StrCpy $0 ""
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    ReadINIStr $2 "$INSTDIR\${RECORD}" run stage
    ReadINIStr $aside "$INSTDIR\${RECORD}" run suffix
    ${If} $aside != ""
      StrCpy $1 "${FILES}"
      ${Do}
        Call ${un}NextName
        ${If} $0 == ""
          ${Break}
        ${EndIf}
        ${If} $2 == "done"
          Delete "$INSTDIR\$0$aside"
        ${ElseIf} ${FileExists} "$INSTDIR\$0$aside"
          Delete "$INSTDIR\$0"
          Rename "$INSTDIR\$0$aside" "$INSTDIR\$0"
        ${ElseIf} $2 == "writing"
          Delete "$INSTDIR\$0"
        ${EndIf}
      ${Loop}
    ${EndIf}
    ReadINIStr $0 "$INSTDIR\${RECORD}" run made
    Call ${un}AboveFolder
    Delete "$INSTDIR\${RECORD}"
  ${EndIf}
  Delete "$INSTDIR\${RECORD_NEXT}"
  Pop $2
  Pop $1
FunctionEnd

; Removes the files set aside. $0 is "" when all are gone, or the name of
; the first that is held open after all, with it and those after it still
; set aside.
Function ${un}RemoveSetAside
  Push $1
  StrCpy $1 $setAside
  ${Do}
    Call ${un}NextName
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    ClearErrors
    Delete "$INSTDIR\$0$aside"
    ${If} ${Errors}
      StrCpy $setAside "$0|$1"
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $0 == ""
    StrCpy $setAside ""
  ${EndIf}
  Pop $1
FunctionEnd

!macroend
!insertmacro Functions ""
!insertmacro Functions "un."

; The folder this run installs into when none is given or installed: the
; per-user programs folder, or Program Files for all users.
Function DefaultFolder
  ${If} $allUsers == 1
    ${If} ${RunningX64}
      StrCpy $0 "$PROGRAMFILES64\${FOLDER}"
    ${Else}
      StrCpy $0 "$PROGRAMFILES\${FOLDER}"
    ${EndIf}
  ${Else}
    StrCpy $0 "$LOCALAPPDATA\Programs\${FOLDER}"
  ${EndIf}
FunctionEnd

; $0 as the full path Windows resolves it to (backslashes, no "." or "..",
; no separator doubled), without a trailing separator but a root's: two
; spellings of one folder compare equal.
Function Canonical
  Push $1
  System::Call "kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1"
  ${If} $1 == 0
    StrCpy $0 ""
  ${EndIf}
  StrLen $1 $0
  ${If} $1 > 3
    StrCpy $1 $0 1 -1
    ${If} $1 == "\"
      StrCpy $0 $0 -1
    ${EndIf}
  ${EndIf}
  Pop $1
FunctionEnd

; Ends the run where /D= names a folder NSIS does not take: a drive's root
; (C:\, C: or C:/), or one that cannot be made (on a drive that is not
; there, under a file). NSIS takes /D= off its own copy of the command line
; and, given such a folder, quietly keeps the one it had; the process's
; command line still holds it.
Function RefuseUnusableFolder
  System::Call "kernel32::GetCommandLineW() w .r1"
  StrLen $2 $1
  StrCpy $0 ""
  ; The text after the last " /D=", as NSIS reads it (in capitals).
  ${For} $3 0 $2
    StrCpy $4 $1 4 $3
    ${If} $4 S== " /D="
      IntOp $4 $3 + 4
      StrCpy $0 $1 "" $4
    ${EndIf}
  ${Next}
  ${Do}
    StrCpy $4 $0 1 -1
    ${If} $4 != " "
      ${Break}
    ${EndIf}
    StrCpy $0 $0 -1
  ${Loop}
  ; A letter, a colon and at most a separator; or, as Windows resolves
  ; both, not the folder NSIS took.
  StrCpy $3 $0 1 1
  StrCpy $4 $0 "" 2
  ${If} $4 == "\"
  ${OrIf} $4 == "/"
    StrCpy $4 ""
  ${EndIf}
  ${If} $0 == ""
    Return
  ${EndIf}
  Push $0
  Call Canonical
  StrCpy $2 $0
  StrCpy $0 $INSTDIR
  Call Canonical
  StrCpy $1 $0
  Pop $0
  ${If} $3 == ":"
  ${AndIf} $4 == ""
  ${OrIf} $2 != $1
    MessageBox MB_OK|MB_ICONSTOP "$(driveRoot)" /SD IDOK
    SetErrorLevel ${BAD_FOLDER}
    Quit
  ${EndIf}
FunctionEnd

Function .onInit
  !insertmacro OneAtATime
  !insertmacro ChooseUsers ""
  Call RefuseUnusableFolder
  ; /D= on the command line has set the folder already; otherwise an
  ; installed version's folder is kept.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${EndIf}
  ${If} $INSTDIR == ""
    Call DefaultFolder
    StrCpy $INSTDIR $0
  ${EndIf}
  ; The entry names it as Windows resolves it.
  StrCpy $0 $INSTDIR
  Call Canonical
  StrCpy $INSTDIR $0
  ; An install for the other users says so: there will be two, told apart
  ; in Add/Remove Programs by their names.
  ${IfNot} ${Silent}
    ${If} $allUsers == 1
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" InstallLocation
      ${If} $1 != ""
        MessageBox MB_OK|MB_ICONINFORMATION "$(otherForUser)"
      ${EndIf}
    ${Else}
      ReadRegStr $1 HKLM "${UNINSTALL_KEY}" InstallLocation
      ${If} $1 != ""
        MessageBox MB_OK|MB_ICONINFORMATION "$(otherForAll)"
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

; $0 is "" where $INSTDIR is this program's to install into: an
; installation's folder (an entry, for the user or for all users, names
; it), the default folder, a folder where a run of the installer or the
; uninstaller ended part-way (its record is there), or a folder that holds
; none of the installer's files. Otherwise $0 is the first such file, which
; the user owns.
Function CheckFolder
  Push $1
  Push $2
  Push $3
  StrCpy $0 $INSTDIR
  Call Canonical
  StrCpy $3 $0
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" InstallLocation
  Call Canonical
  StrCpy $1 $0
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" InstallLocation
  Call Canonical
  StrCpy $2 $0
  StrCpy $0 ""
  ${If} $1 != $3
  ${AndIf} $2 != $3
    Call DefaultFolder
    Call Canonical
    ${If} $0 == $3
    ${OrIf} ${FileExists} "$INSTDIR\${RECORD}"
      StrCpy $0 ""
    ${Else}
      StrCpy $1 "${FILES}"
      ${Do}
        Call NextName
        ${If} $0 == ""
        ${OrIf} ${FileExists} "$INSTDIR\$0"
          ${Break}
        ${EndIf}
      ${Loop}
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; $0 is "" where every path the run makes in $INSTDIR stays under
; Windows' limit on a path's length; otherwise the longest, the program set
; aside under the free suffix.
Function CheckLength
  Push $1
  Call FreeSuffix
  StrCpy $0 "$INSTDIR\${PROGRAM}$aside"
  StrLen $1 $0
  ${If} $1 < ${MAX_PATH}
    StrCpy $0 ""
  ${EndIf}
  Pop $1
FunctionEnd

; The folder page goes on only to a folder the program may use.
Function FolderChosen
  Call CheckFolder
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(notOurs)"
    Abort
  ${EndIf}
  Call CheckLength
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(pathTooLong)"
    Abort
  ${EndIf}
FunctionEnd

; The files this run has written, and the one it is writing (in the form of
; FILES); the file it failed on, for the message.
Var written
Var writing
Var failed

; Writes one file of the folder from the installer. A file that cannot be
; written ends the section, and .onInstFailed puts back what was there; so
; does NSIS itself where the writing fails midway (a full disk).
!macro Write name source
  StrCpy $writing "${name}|"
  StrCpy $failed "$INSTDIR\${name}"
  ClearErrors
  File "/oname=${name}" "${source}"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\${name}"
    Abort
  ${EndIf}
  StrCpy $written "$written${name}|"
  StrCpy $writing ""
!macroend

; A failed install: removes what it wrote, puts back what was there, removes
; the folders it made and says so. The process's current folder is moved
; off them first: Windows removes no folder a process works in.
Function .onInstFailed
  SetOutPath "$TEMP"
  StrCpy $1 "$written$writing"
  ${Do}
    Call NextName
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    Delete "$INSTDIR\$0"
  ${Loop}
  Call PutBack
  Delete "$INSTDIR\${RECORD}"
  Delete "$INSTDIR\${RECORD_NEXT}"
  StrCpy $0 $madeTop
  Call RemoveMadeFolders
  StrCpy $0 $failed
  MessageBox MB_OK|MB_ICONSTOP "$(notWritten)" /SD IDOK
  SetErrorLevel ${FILE_FAILED}
FunctionEnd

Section
  Call NotWhileRunning
  Call CheckFolder
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONSTOP "$(notOurs)" /SD IDOK
    SetErrorLevel ${NOT_OURS}
    Quit
  ${EndIf}
  Call CheckLength
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONSTOP "$(pathTooLong)" /SD IDOK
    SetErrorLevel ${BAD_FOLDER}
    Quit
  ${EndIf}
  ; A run that ended part-way here is finished or undone first; the
  ; folders it made stay this installation's.
  Call FinishInterrupted
  StrCpy $madeTop $0
  ; The highest of the folders missing, up to the first that is there.
  StrCpy $1 $INSTDIR
  StrCpy $3 ""
  ${Do}
    ${If} ${FileExists} "$1\*.*"
      ${Break}
    ${EndIf}
    StrCpy $3 $1
    ${GetParent} $1 $2
    ${If} $2 == ""
    ${OrIf} $2 == $1
      ${Break}
    ${EndIf}
    StrCpy $1 $2
  ${Loop}
  StrCpy $0 $3
  StrCpy $1 $madeTop
  Call HigherFolder
  StrCpy $madeTop $0
  ; The folders an install into this folder made before stay this
  ; installation's.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" InstallLocation
  Call Canonical
  StrCpy $1 $0
  StrCpy $0 $INSTDIR
  Call Canonical
  ${If} $1 == $0
    Call EntrysTopFolder
    StrCpy $1 $madeTop
    Call HigherFolder
    StrCpy $madeTop $0
  ${EndIf}

  SetOverwrite try
  Call FreeSuffix
  SetOutPath "$INSTDIR"
  StrCpy $failed "$INSTDIR\${RECORD}"
  ClearErrors
  StrCpy $0 "aside"
  Call Record
  ${If} ${Errors}
    Abort
  ${EndIf}
  Call SetAside
  ${If} $0 != ""
    StrCpy $failed "$INSTDIR\$0"
    Abort
  ${EndIf}
  StrCpy $0 "writing"
  Call Record
  ${If} ${RunningX64}
    !insertmacro Write "${PROGRAM}" "${EXE64}"
  ${Else}
    !insertmacro Write "${PROGRAM}" "${EXE32}"
  ${EndIf}
  !insertmacro Write LICENSE.txt "${LICENSE}"
  !insertmacro Write README.txt "${README}"
  !insertmacro Write README.ru.txt "${README_RU}"
  StrCpy $writing "${UNINSTALLER}|"
  StrCpy $failed "$INSTDIR\${UNINSTALLER}"
  ClearErrors
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    Abort
  ${EndIf}
  StrCpy $written "$written${UNINSTALLER}|"
  StrCpy $writing ""
  ; From here on the run is finished, not undone, where it ends part-way.
  StrCpy $0 "done"
  Call Record

  ; The shortcut is named in the installer's language; the entry names the
  ; one an earlier install made (its DisplayName, before the entry kept the
  ; shortcut's name).
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" ${SHORTCUT_NAME}
  ${If} $1 == ""
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" DisplayName
  ${EndIf}
  ${If} $1 != ""
    Delete "$SMPROGRAMS\$1.lnk"
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\$(productName).lnk" "$INSTDIR\${PROGRAM}"

  ; Whether this installer made the entries' key: by this run, or by the
  ; install this one replaces.
  ClearErrors
  ReadRegDWORD $1 SHCTX "${UNINSTALL_KEY}" ${MADE_PARENT}
  ${If} ${Errors}
    StrCpy $1 0
    ClearErrors
    EnumRegKey $2 SHCTX "${UNINSTALL_PARENT}" 0
    ${If} ${Errors}
      StrCpy $1 1
    ${EndIf}
  ${EndIf}
  StrCpy $0 '"$INSTDIR\${UNINSTALLER}"'
  ${If} $allUsers == 1
    StrCpy $0 "$0 /AllUsers"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "$(entryForAll)"
  ${Else}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "$(entryForUser)"
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" ${SHORTCUT_NAME} "$(productName)"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Publisher "$(publisher)"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\${PROGRAM}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" UninstallString "$0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" QuietUninstallString "$0 /S"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoRepair 1
  ${If} $madeTop != ""
    WriteRegStr SHCTX "${UNINSTALL_KEY}" ${MADE_TOP} $madeTop
  ${Else}
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" ${MADE_TOP}
  ${EndIf}
  DeleteRegValue SHCTX "${UNINSTALL_KEY}" ${MADE_FOLDERS}
  ${If} $1 == 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" ${MADE_PARENT} 1
  ${EndIf}
  ; An old file held open after all is left set aside, and the record with
  ; it for a later run to remove it; the install stands.
  Call RemoveSetAside
  ${If} $0 == ""
    Delete "$INSTDIR\${RECORD}"
  ${EndIf}
  ; In KiB, as Add/Remove Programs reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  IntFmt $1 "0x%08X" $1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" EstimatedSize $1
SectionEnd

Function un.onInit
  !insertmacro OneAtATime
  !insertmacro ChooseUsers "un."
FunctionEnd

Section Uninstall
  Call un.NotWhileRunning
  ; A run that ended part-way here is finished or undone first.
  Call un.FinishInterrupted
  StrCpy $1 $0
  Call un.EntrysTopFolder
  Call un.HigherFolder
  StrCpy $madeTop $0
  ; Every file is set aside first, so that one held open stops the
  ; uninstall before anything is gone.
  Call un.FreeSuffix
  StrCpy $0 "aside"
  Call un.Record
  Call un.SetAside
  ${If} $0 == ""
    StrCpy $0 "done"
    Call un.Record
    Call un.RemoveSetAside
  ${EndIf}
  ${If} $0 != ""
    Call un.PutBack
    Delete "$INSTDIR\${RECORD}"
    StrCpy $0 "$INSTDIR\$0"
    MessageBox MB_OK|MB_ICONSTOP "$(notRemoved)" /SD IDOK
    SetErrorLevel ${FILE_FAILED}
    Quit
  ${EndIf}
  ; The folders the install made, where nothing else is in them; the
  ; process works in the temporary folder, off them.
  Delete "$INSTDIR\${RECORD}"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  StrCpy $0 $madeTop
  Call un.RemoveMadeFolders
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" ${SHORTCUT_NAME}
  ${If} $1 == ""
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" DisplayName
  ${EndIf}
  ${If} $1 != ""
    Delete "$SMPROGRAMS\$1.lnk"
  ${EndIf}
  ReadRegDWORD $1 SHCTX "${UNINSTALL_KEY}" ${MADE_PARENT}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${If} $1 == 1
    DeleteRegKey /ifnosubkeys /ifnovalues SHCTX "${UNINSTALL_PARENT}"
  ${EndIf}
SectionEnd
