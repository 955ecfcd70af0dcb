; The Windows installer of Kvadrix (64-bit), made by scripts/windows-package.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSTAGE=DIR -DOUTFILE=SETUP.EXE
;            -DUNINSTALL_FILES=LIST.NSH [-DMANUAL=docs\ru\kvadrix.html] kvadrix.nsi
; STAGE is the folder of the portable ZIP; UNINSTALL_FILES lists its files and
; folders for the uninstaller. It installs into Program Files\Kvadrix, puts that
; folder on the system PATH (so kvadrix-batch, kvadrix-check and kvadrix-plot run
; from any prompt), adds the dialogue and the manual to the Start menu and
; registers the uninstaller in Add/Remove Programs; the uninstaller takes all of
; it away again. /S installs and uninstalls silently.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kvadrix"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define MENU "$SMPROGRAMS\Kvadrix"

Name "Kvadrix ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kvadrix"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; Russian first: it is the language of a system that is neither.
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

LangString PathTooLong ${LANG_RUSSIAN} "Переменная PATH слишком длинная или не читается, она не изменена. Добавьте в неё папку $INSTDIR вручную."
LangString PathTooLong ${LANG_ENGLISH} "PATH is too long or cannot be read and was left as it is. Add the folder $INSTDIR to it by hand."
LangString PathAdded ${LANG_RUSSIAN} "Папка $INSTDIR добавлена в PATH."
LangString PathAdded ${LANG_ENGLISH} "The folder $INSTDIR was added to PATH."

; The system PATH with $INSTDIR added ("+") or taken out ("-"). A PATH that
; NSIS cannot hold whole is left as it is.
!macro ChangePath SIGN
    ClearErrors
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $1 "$0;$INSTDIR"
    ${If} ${Errors}
    ${OrIf} $1 >= ${NSIS_MAX_STRLEN}
        DetailPrint "$(PathTooLong)"
        !if "${SIGN}" == "+"
            MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathTooLong)" /SD IDOK
        !endif
    ${Else}
        ${WordAdd} "$0" ";" "${SIGN}$INSTDIR" $1
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
        !if "${SIGN}" == "+"
            DetailPrint "$(PathAdded)"
        !endif
    ${EndIf}
!macroend

Function .onInit
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The dialogue starts in the user's Documents, where the part programs are
    ; and where it may write; Program Files is not writable for a user.
    CreateDirectory "${MENU}"
    StrCpy $OUTDIR "%USERPROFILE%\Documents"
    CreateShortcut "${MENU}\Kvadrix.lnk" "$INSTDIR\kvadrix.exe"
    !ifdef MANUAL
        StrCpy $OUTDIR "$INSTDIR"
        CreateShortcut "${MENU}\Руководство Kvadrix.lnk" "$INSTDIR\${MANUAL}"
    !endif
    SetOutPath "$INSTDIR"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kvadrix ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Kvadrix developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kvadrix.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    !insertmacro ChangePath "+"
SectionEnd

Section "Uninstall"
    !insertmacro ChangePath "-"
    Delete "${MENU}\Kvadrix.lnk"
    Delete "${MENU}\Руководство Kvadrix.lnk"
    RMDir "${MENU}"
    !include "${UNINSTALL_FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
