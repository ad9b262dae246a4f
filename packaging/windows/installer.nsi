; Lumarquill for Windows: a per-user installer that needs no administrator.
;
;   Lumarquill-win-v<version>.exe              install, or update an installed version: a progress window
;                                              that asks nothing and closes itself when the new version is in place
;   Lumarquill-win-v<version>.exe /S           the same without any window
;   Lumarquill-win-v<version>.exe /downgrade   install even over a newer installed version
;   Lumarquill-win-v<version>.exe /D=C:\Tools  into another folder (/D= comes last); updates go there too
;
; Each version goes into a folder of its own under %LOCALAPPDATA%\Programs\Lumarquill\. The switch to the new
; version is one step: the Start-menu shortcut is written beside the old one and renamed over it, so a Lumarquill
; that is running keeps its own folder (the folder it was started from stays until the next update). The exit
; status is 0 when the new version is in place; on a failure it is not 0 and what was installed before is
; unchanged. The person's prompts, settings and logs are never touched, by the uninstaller neither.
;
; The folder may hold things of the person's own (a /D= folder such as C:\Tools): what the installer puts in it
; is listed in lumarquill-installed.txt there, and updates and the uninstaller remove only what that list names and
; still looks like ours (a version folder holds lumarquill.exe and installed-by-lumarquill.txt).
;
; makensis -DVERSION=1.0.1 -DAPP_ID=... -DPUBLISHER=... -DSOURCE=<runnable folder> -DICON=<.ico> -DOUTFILE=<.exe>
;          [-DSIGN_UNINSTALLER=<command that signs a program in place>]

; A 64-bit installer for the 64-bit program (also Unicode); Windows on ARM runs it emulated.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
AllowSkipFiles off
CRCCheck force

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define SHORTCUT "$SMPROGRAMS\Lumarquill.lnk"
!define MUTEX "Local\${APP_ID}.installer"
!define CLSID_ShellLink "{00021401-0000-0000-C000-000000000046}"
!define IID_IShellLinkW "{000214F9-0000-0000-C000-000000000046}"
!define IID_IPropertyStore "{886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99}"
!define IID_IPersistFile "{0000010B-0000-0000-C000-000000000046}"
!define PKEY_AppUserModel_ID "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}"

!include "${__FILEDIR__}/record.nsh"
!insertmacro RecordFunctions ""
!insertmacro RecordFunctions "un."

!ifdef SIGN_UNINSTALLER
; The uninstaller is written by the installer; it is signed here, as makensis makes it.
!uninstfinalize '"${SIGN_UNINSTALLER}" "%1"' = 0
!endif

Name "Lumarquill ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Lumarquill"
; An update goes where the installed version is, also when that was chosen with /D=.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails hide
ShowUninstDetails hide
AutoCloseWindow true
BrandingText "Lumarquill ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Lumarquill"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Lumarquill ${VERSION} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_INSTFILES
; No language dialog: the first language matching the system's is taken, English otherwise.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString TextInstalling ${LANG_ENGLISH} "Installing Lumarquill ${VERSION} for $R9..."
LangString TextInstalling ${LANG_SIMPCHINESE} "正在为 $R9 安装 Lumarquill ${VERSION}……"
LangString TextBusy ${LANG_ENGLISH} "Another Lumarquill installer or uninstaller is running; try again when it has finished."
LangString TextBusy ${LANG_SIMPCHINESE} "另一个 Lumarquill 安装或卸载程序正在运行，请等它结束后再试。"
LangString TextNewer ${LANG_ENGLISH} "Lumarquill $R9 is installed, which is newer than ${VERSION}; start this installer with /downgrade to install ${VERSION} anyway."
LangString TextNewer ${LANG_SIMPCHINESE} "已安装的 Lumarquill $R9 比 ${VERSION} 新；如仍要安装 ${VERSION}，请以 /downgrade 启动本安装程序。"
LangString TextNoFolder ${LANG_ENGLISH} "Could not create the folder $R9."
LangString TextNoFolder ${LANG_SIMPCHINESE} "无法创建文件夹 $R9。"
LangString TextNotOurs ${LANG_ENGLISH} "$R9 is not Lumarquill's uninstaller; name a folder of Lumarquill's own with /D=."
LangString TextNotOurs ${LANG_SIMPCHINESE} "$R9 不是 Lumarquill 的卸载程序；请用 /D= 指定一个专供 Lumarquill 使用的文件夹。"
LangString TextNoRecord ${LANG_ENGLISH} "Could not write the list of what is installed, $R9."
LangString TextNoRecord ${LANG_SIMPCHINESE} "无法写入已安装内容的清单 $R9。"
LangString TextNoUnpack ${LANG_ENGLISH} "Could not unpack the program into $R9; is the disk full?"
LangString TextNoUnpack ${LANG_SIMPCHINESE} "无法将程序解压到 $R9；磁盘是否已满？"
LangString TextNoRun ${LANG_ENGLISH} "The unpacked program does not run on this system: $R9"
LangString TextNoRun ${LANG_SIMPCHINESE} "解压后的程序无法在此系统上运行：$R9"
LangString TextNoMove ${LANG_ENGLISH} "Could not move the program into $R9."
LangString TextNoMove ${LANG_SIMPCHINESE} "无法将程序移入 $R9。"
LangString TextNoUninstaller ${LANG_ENGLISH} "Could not write the uninstaller $R9."
LangString TextNoUninstaller ${LANG_SIMPCHINESE} "无法写入卸载程序 $R9。"
LangString TextNoEntry ${LANG_ENGLISH} "Could not add Lumarquill to Installed apps (HKCU\${UNINSTALL_KEY})."
LangString TextNoEntry ${LANG_SIMPCHINESE} "无法将 Lumarquill 加入“已安装的应用”（HKCU\${UNINSTALL_KEY}）。"
LangString TextNoShortcut ${LANG_ENGLISH} "Could not write the Start menu shortcut $R9."
LangString TextNoShortcut ${LANG_SIMPCHINESE} "无法写入开始菜单快捷方式 $R9。"
LangString TextUnchanged ${LANG_ENGLISH} "Lumarquill ${VERSION} was not installed; what was installed before is unchanged."
LangString TextUnchanged ${LANG_SIMPCHINESE} "Lumarquill ${VERSION} 未安装；之前安装的内容保持不变。"
LangString TextKept ${LANG_ENGLISH} "Kept $R9 (a Lumarquill still runs from it)."
LangString TextKept ${LANG_SIMPCHINESE} "保留了 $R9（仍有 Lumarquill 从中运行）。"
LangString TextDone ${LANG_ENGLISH} "Lumarquill ${VERSION} is installed. Start it from the Start menu."
LangString TextDone ${LANG_SIMPCHINESE} "Lumarquill ${VERSION} 已安装，可从开始菜单启动。"
LangString TextStillRunning ${LANG_ENGLISH} "Lumarquill is still running from $R9; close it and start the uninstaller again. Nothing was removed."
LangString TextStillRunning ${LANG_SIMPCHINESE} "Lumarquill 仍在从 $R9 运行；请关闭它后再启动卸载程序。未删除任何内容。"
LangString TextRemoved ${LANG_ENGLISH} "Lumarquill was removed. Your prompts, settings and logs stay."
LangString TextRemoved ${LANG_SIMPCHINESE} "Lumarquill 已卸载。您的提示词、设置和日志仍然保留。"

Var Staging       ; the folder being unpacked, removed again on a failure
Var Target        ; the new version's own folder
Var Previous      ; the folder the Start menu started until now, or empty
Var EntryWritten  ; 1 once the Installed apps entry names the new version

; Says why the installation stops, undoes what it did and ends with a status that is not 0.
!macro Fail text
    DetailPrint "${text}"
    MessageBox MB_OK|MB_ICONSTOP "${text}$\r$\n$(TextUnchanged)" /SD IDOK
    Call Undo
    SetErrorLevel 2
    Abort
!macroend

Function Undo
    Push $R0
    ${If} $Staging != ""
        ${GetFileName} $Staging $R0
        Push $R0
        Call RemovePassing
    ${EndIf}
    ${If} $Target != ""
        ${GetFileName} $Target $R0
        Push $R0
        Call RemoveVersion
        Pop $R0
    ${EndIf}
    ${If} $EntryWritten == 1
        ${If} $Previous == ""
            DeleteRegKey HKCU "${UNINSTALL_KEY}"
            Delete "$INSTDIR\uninstall.exe"
        ${Else}
            Push $Previous
            Call WriteEntry
        ${EndIf}
    ${EndIf}
    Delete "${SHORTCUT}.new"
    ${If} $Record != ""
        Push "uninstall.exe"
        Call ForgetUnlessOurs
        Call WriteRecord
    ${EndIf}
    Pop $R0
FunctionEnd

; The Installed apps entry for the version folder on the stack; the error flag is set when a value was not written.
Function WriteEntry
    Exch $R0
    Push $R1
    Push $R2
    ClearErrors
    ${GetSize} $R0 "/S=0K" $R1 $R2 $R2
    ${GetFileName} $R0 $R2
    ; A folder of the same version installed again is named 1.0.1-2: the version is what comes before the "-".
    ${WordFind} $R2 "-" "+1{" $R2
    ClearErrors
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Lumarquill"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" $R2
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$R0\lumarquill.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" $INSTDIR
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R1
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd

; Writes a shortcut to the program in the folder on the stack, with the application id as its AppUserModelID
; (so Windows groups the running window with it), to ${SHORTCUT}.new. $R0 is 0 when it was written.
Function WriteShortcut
    Exch $R9
    Push $R1
    Push $R2
    Push $R3
    Push $R4
    Push $R5
    System::Call 'ole32::CoCreateInstance(g "${CLSID_ShellLink}", p 0, i 1, g "${IID_IShellLinkW}", *p .R1) i .R0'
    ${If} $R0 == 0
        System::Call '$R1->20(w "$R9\lumarquill.exe") i .R0'
        System::Call '$R1->9(w "$R9")'
        System::Call '$R1->7(w "Lumarquill")'
        System::Call '$R1->17(w "$R9\lumarquill.exe", i 0)'
    ${EndIf}
    ${If} $R0 == 0
        System::Call '$R1->0(g "${IID_IPropertyStore}", *p .R2) i .R0'
        ${If} $R0 == 0
            System::Call '*(g "${PKEY_AppUserModel_ID}", i 5) p .R3'
            System::Call '*(&w128 "${APP_ID}") p .R4'
            ; A PROPVARIANT holding a VT_LPWSTR (31).
            System::Call '*(&i2 31, &i2 0, &i2 0, &i2 0, p R4, p 0) p .R5'
            System::Call '$R2->6(p R3, p R5) i .R0'
            ${If} $R0 == 0
                System::Call '$R2->7() i .R0'
            ${EndIf}
            System::Call '$R2->2()'
            System::Free $R3
            System::Free $R4
            System::Free $R5
        ${EndIf}
    ${EndIf}
    ${If} $R0 == 0
        System::Call '$R1->0(g "${IID_IPersistFile}", *p .R2) i .R0'
        ${If} $R0 == 0
            System::Call '$R2->6(w "${SHORTCUT}.new", i 1) i .R0'
            System::Call '$R2->2()'
        ${EndIf}
    ${EndIf}
    ${If} $R1 != ""
        System::Call '$R1->2()'
    ${EndIf}
    Pop $R5
    Pop $R4
    Pop $R3
    Pop $R2
    Pop $R1
    Pop $R9
FunctionEnd

; Removes what the record names under $INSTDIR besides the new version and the one it replaces: the unpacking and
; removing folders a cut-off installation left, and older version folders. A version folder that cannot be renamed
; has a program in use in it (a Lumarquill still running from it): it stays. An entry that no longer looks like
; ours is left as it is and forgotten.
Function RemoveOldVersions
    Push $R0
    Push $R8
    Push $R9
    ; The unpacking and removing folders first, so that a version folder's .removing- name is free.
    StrCpy $R9 $Record
    ${Do}
        Call NextName
        ${IfThen} $R8 == "" ${|} ${ExitDo} ${|}
        Push $R8
        Call IsPassingName
        Pop $R0
        ${If} $R0 == 1
            Push $R8
            Call RemovePassing
        ${EndIf}
    ${Loop}
    StrCpy $R9 $Record
    ${Do}
        Call NextName
        ${IfThen} $R8 == "" ${|} ${ExitDo} ${|}
        Push $R8
        Call IsVersionName
        Pop $R0
        ${If} $R0 == 1
        ${AndIf} "$INSTDIR\$R8" != $Target
        ${AndIf} "$INSTDIR\$R8" != $Previous
            Push $R8
            Call RemoveVersion
            Pop $R0
            ${If} $R0 == 0
                Push $R9
                StrCpy $R9 "$INSTDIR\$R8"
                DetailPrint "$(TextKept)"
                Pop $R9
            ${EndIf}
        ${EndIf}
    ${Loop}
    Call WriteRecord
    Pop $R9
    Pop $R8
    Pop $R0
FunctionEnd

Section "Lumarquill"
    SetShellVarContext current
    ReadEnvStr $R9 USERNAME
    DetailPrint "$(TextInstalling)"

    ; One installer or uninstaller at a time for this user.
    System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${MUTEX}") p .R0 ?e'
    Pop $R1
    ${If} $R1 == 183
        !insertmacro Fail "$(TextBusy)"
    ${EndIf}

    ReadRegStr $R9 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${GetParameters} $R1
    ClearErrors
    ${GetOptions} $R1 "/downgrade" $R2
    ${If} ${Errors}
    ${AndIf} $R9 != ""
        ${VersionCompare} $R9 "${VERSION}" $R2
        ${If} $R2 == 1
            !insertmacro Fail "$(TextNewer)"
        ${EndIf}
    ${EndIf}
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "DisplayIcon"
    ${If} $R1 != ""
    ${AndIf} ${FileExists} $R1
        ${GetParent} $R1 $Previous
    ${EndIf}

    ClearErrors
    CreateDirectory $INSTDIR
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} "$INSTDIR\*.*"
        StrCpy $R9 $INSTDIR
        !insertmacro Fail "$(TextNoFolder)"
    ${EndIf}
    Call ReadRecord
    ${If} $Record == ""
        Call AdoptEarlier
    ${EndIf}
    ; An uninstall.exe of someone else's is not replaced.
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        Push "uninstall.exe"
        Call Recorded
        Pop $R1
        ${If} $R1 == 0
            StrCpy $R9 "$INSTDIR\uninstall.exe"
            !insertmacro Fail "$(TextNotOurs)"
        ${EndIf}
    ${EndIf}

    ; Unpacked beside the installed versions, then renamed: nothing points at a half-written folder. Each folder
    ; is recorded before it is made.
    StrCpy $Staging "$INSTDIR\.installing-${VERSION}"
    StrCpy $R1 2
    ${DoWhile} ${FileExists} $Staging
        StrCpy $Staging "$INSTDIR\.installing-${VERSION}-$R1"
        IntOp $R1 $R1 + 1
    ${Loop}
    ${GetFileName} $Staging $R1
    Push $R1
    Call RecordAdd
    Call WriteRecord
    ${If} ${Errors}
        StrCpy $R9 "$INSTDIR\${RECORD}"
        !insertmacro Fail "$(TextNoRecord)"
    ${EndIf}
    ClearErrors
    CreateDirectory $Staging
    SetOutPath $Staging
    File /r "${SOURCE}\*.*"
    ${IfNot} ${Errors}
        Push $Staging
        Call WriteMarker
    ${EndIf}
    ${If} ${Errors}
        StrCpy $R9 $Staging
        !insertmacro Fail "$(TextNoUnpack)"
    ${EndIf}
    SetOutPath $INSTDIR

    ; The unpacked program must run here before anything points at it.
    nsExec::ExecToStack /TIMEOUT=120000 '"$Staging\lumarquill.exe" --version'
    Pop $R1
    Pop $R2
    StrCpy $R3 "Lumarquill ${VERSION}+"
    StrLen $R4 $R3
    StrCpy $R5 $R2 $R4
    ${If} $R1 != 0
    ${OrIf} $R5 != $R3
        StrCpy $R9 "$R1 $R2"
        !insertmacro Fail "$(TextNoRun)"
    ${EndIf}

    ; A folder of its own even when this version is installed again: the running one is never replaced in place.
    StrCpy $Target "$INSTDIR\${VERSION}"
    StrCpy $R1 2
    ${DoWhile} ${FileExists} $Target
        StrCpy $Target "$INSTDIR\${VERSION}-$R1"
        IntOp $R1 $R1 + 1
    ${Loop}
    ${GetFileName} $Target $R1
    Push $R1
    Call RecordAdd
    Call WriteRecord
    ${If} ${Errors}
        Push $R1
        Call RecordDrop
        StrCpy $Target ""
        StrCpy $R9 "$INSTDIR\${RECORD}"
        !insertmacro Fail "$(TextNoRecord)"
    ${EndIf}
    ClearErrors
    Rename $Staging $Target
    ${If} ${Errors}
        ; Not ours, whatever may have taken the name meanwhile.
        Push $R1
        Call RecordDrop
        StrCpy $R9 $Target
        StrCpy $Target ""
        !insertmacro Fail "$(TextNoMove)"
    ${EndIf}
    ${GetFileName} $Staging $R1
    Push $R1
    Call RecordDrop
    StrCpy $Staging ""
    Push "uninstall.exe"
    Call RecordAdd
    Call WriteRecord
    ${If} ${Errors}
        StrCpy $R9 "$INSTDIR\${RECORD}"
        !insertmacro Fail "$(TextNoRecord)"
    ${EndIf}

    ClearErrors
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ${If} ${Errors}
        StrCpy $R9 "$INSTDIR\uninstall.exe"
        !insertmacro Fail "$(TextNoUninstaller)"
    ${EndIf}
    StrCpy $EntryWritten 1
    Push $Target
    Call WriteEntry
    ${If} ${Errors}
        !insertmacro Fail "$(TextNoEntry)"
    ${EndIf}

    ; The switch: the new shortcut is renamed over the old one in one step.
    CreateDirectory $SMPROGRAMS
    Push $Target
    Call WriteShortcut
    StrCpy $R9 "${SHORTCUT}"
    ${If} $R0 != 0
        !insertmacro Fail "$(TextNoShortcut)"
    ${EndIf}
    System::Call 'kernel32::MoveFileExW(w "${SHORTCUT}.new", w "${SHORTCUT}", i 9) i .R0'
    ${If} $R0 == 0
        !insertmacro Fail "$(TextNoShortcut)"
    ${EndIf}
    ; Tell the shell the Start menu changed.
    System::Call 'shell32::SHChangeNotify(i 0x8000000, i 0x1000, p 0, p 0)'

    DetailPrint "  program:  $Target"
    DetailPrint "  shortcut: ${SHORTCUT}"
    ; The version just replaced may still be running: it stays until the next update.
    Call RemoveOldVersions
    DetailPrint "$(TextDone)"
SectionEnd

; What the record names in the uninstaller's folder and still looks like ours, the uninstaller, the shortcut and the
; Installed apps entry; nothing else in the folder.
Section "Uninstall"
    SetShellVarContext current
    ; Not while an installer or another uninstaller changes the folder and the list.
    System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${MUTEX}") p .R0 ?e'
    Pop $R1
    ${If} $R1 == 183
        MessageBox MB_OK|MB_ICONSTOP "$(TextBusy)" /SD IDOK
        SetErrorLevel 2
        Abort
    ${EndIf}
    Call un.ReadRecord
    ${If} $Record == ""
        Call un.AdoptEarlier
    ${EndIf}
    ; A program that runs cannot be opened for writing: while Lumarquill runs from one of the folders, nothing is
    ; removed.
    StrCpy $R9 $Record
    ${Do}
        Call un.NextName
        ${IfThen} $R8 == "" ${|} ${ExitDo} ${|}
        Push $R8
        Call un.LooksOurs
        Pop $R0
        ${If} $R0 == 1
        ${AndIf} ${FileExists} "$INSTDIR\$R8\lumarquill.exe"
            ClearErrors
            FileOpen $R3 "$INSTDIR\$R8\lumarquill.exe" a
            ${If} ${Errors}
                StrCpy $R9 "$INSTDIR\$R8"
                MessageBox MB_OK|MB_ICONSTOP "$(TextStillRunning)" /SD IDOK
                SetErrorLevel 2
                Abort
            ${EndIf}
            FileClose $R3
        ${EndIf}
    ${Loop}

    ; The shortcut and the Installed apps entry, when they are ours (they name this folder): an install in another
    ; folder keeps them.
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $R7 0
    ${If} $R1 == $INSTDIR
    ${OrIf} $R1 == ""
        StrCpy $R7 1
        Delete "${SHORTCUT}"
    ${EndIf}
    Delete "${SHORTCUT}.new"
    System::Call 'shell32::SHChangeNotify(i 0x8000000, i 0x1000, p 0, p 0)'

    StrCpy $R9 $Record
    ${Do}
        Call un.NextName
        ${IfThen} $R8 == "" ${|} ${ExitDo} ${|}
        Push $R8
        Call un.IsPassingName
        Pop $R0
        ${If} $R0 == 1
            Push $R8
            Call un.RemovePassing
        ${EndIf}
    ${Loop}
    StrCpy $R9 $Record
    ${Do}
        Call un.NextName
        ${IfThen} $R8 == "" ${|} ${ExitDo} ${|}
        Push $R8
        Call un.IsVersionName
        Pop $R0
        ${If} $R0 == 1
            Push $R8
            Call un.RemoveVersion
            Pop $R0
        ${EndIf}
    ${Loop}
    Delete "$INSTDIR\uninstall.exe"
    Push "uninstall.exe"
    Call un.RecordDrop
    Delete "$INSTDIR\${RECORD}.new"
    ; The record goes with the last entry it names.
    Call un.WriteRecord
    ; Only when nothing of the person's own is left in it.
    RMDir $INSTDIR
    ${IfThen} $R7 == 1 ${|} DeleteRegKey HKCU "${UNINSTALL_KEY}" ${|}
    DetailPrint "$(TextRemoved)"
SectionEnd
