; What the installer put in $INSTDIR, so that updates and the uninstaller remove that and nothing else: the folder
; may be one of the person's own (a /D= folder such as C:\Tools, beside a .git or a portable Lumarquill).
;
; ${RECORD} in $INSTDIR names one entry a line: the version folders (1.0.1, 1.0.1-2), the unpacking and removing
; folders (.installing-1.0.1, .removing-1.0.1) and uninstall.exe. A name is written there before the entry is
; made, and the file is replaced in one rename. An entry is removed only when it is recorded and still looks like
; ours: its name has our exact form, and a version folder holds lumarquill.exe and ${MARKER}, which the installer
; writes into each folder it unpacks.
;
; In memory the record is "|name|name|" ($Record; "|" when it names nothing, empty before it was read).

!define RECORD "lumarquill-installed.txt"
!define MARKER "installed-by-lumarquill.txt"

Var Record

; Functions the installer and the uninstaller both call: the uninstaller's carry the "un." prefix.
!macro RecordFunctions un

; The position of a string (on top of the stack) in another (below it), or -1; case as Windows names ignore it.
Function ${un}StrLoc
    Exch $R0
    Exch
    Exch $R1
    Push $R2
    Push $R3
    Push $R4
    Push $R5
    StrLen $R2 $R0
    StrLen $R5 $R1
    StrCpy $R3 0
    ${Do}
        IntOp $R4 $R3 + $R2
        ${If} $R4 > $R5
            StrCpy $R3 -1
            ${ExitDo}
        ${EndIf}
        StrCpy $R4 $R1 $R2 $R3
        ${IfThen} $R4 == $R0 ${|} ${ExitDo} ${|}
        IntOp $R3 $R3 + 1
    ${Loop}
    StrCpy $R0 $R3
    Pop $R5
    Pop $R4
    Pop $R3
    Pop $R2
    Pop $R1
    Exch $R0
FunctionEnd

; 1 when the name on the stack is a version folder's: three numbers joined by dots, perhaps "-" and a number
; (1.0.1, 1.0.1-2); 0 otherwise.
Function ${un}IsVersionName
    Exch $R0
    Push $R1 ; position
    Push $R2 ; character
    Push $R3 ; dots seen
    Push $R4 ; digits in the current number
    Push $R5 ; 1 after the "-"
    Push $R6 ; the answer
    StrCpy $R1 0
    StrCpy $R3 0
    StrCpy $R4 0
    StrCpy $R5 0
    StrCpy $R6 0
    ${Do}
        StrCpy $R2 $R0 1 $R1
        ${If} $R2 == ""
            ${If} $R3 == 2
            ${AndIf} $R4 > 0
                StrCpy $R6 1
            ${EndIf}
            ${ExitDo}
        ${EndIf}
        Push "0123456789"
        Push $R2
        Call ${un}StrLoc
        Pop $R2
        ${If} $R2 >= 0
            IntOp $R4 $R4 + 1
        ${Else}
            StrCpy $R2 $R0 1 $R1
            ${If} $R2 == "."
            ${AndIf} $R5 == 0
            ${AndIf} $R3 < 2
            ${AndIf} $R4 > 0
                IntOp $R3 $R3 + 1
                StrCpy $R4 0
            ${ElseIf} $R2 == "-"
            ${AndIf} $R5 == 0
            ${AndIf} $R3 == 2
            ${AndIf} $R4 > 0
                StrCpy $R5 1
                StrCpy $R4 0
            ${Else}
                ${ExitDo}
            ${EndIf}
        ${EndIf}
        IntOp $R1 $R1 + 1
    ${Loop}
    StrCpy $R0 $R6
    Pop $R6
    Pop $R5
    Pop $R4
    Pop $R3
    Pop $R2
    Pop $R1
    Exch $R0
FunctionEnd

; 1 when the name on the stack is an unpacking or removing folder's (.installing-1.0.1, .removing-1.0.1-2); 0
; otherwise.
Function ${un}IsPassingName
    Exch $R0
    Push $R1
    StrCpy $R1 $R0 12
    ${If} $R1 == ".installing-"
        StrCpy $R0 $R0 "" 12
    ${Else}
        StrCpy $R1 $R0 10
        ${If} $R1 == ".removing-"
            StrCpy $R0 $R0 "" 10
        ${Else}
            StrCpy $R0 ""
        ${EndIf}
    ${EndIf}
    Push $R0
    Call ${un}IsVersionName
    Pop $R0
    Pop $R1
    Exch $R0
FunctionEnd

; 1 when the entry of $INSTDIR named on the stack still looks like one the installer made, 0 otherwise.
Function ${un}LooksOurs
    Exch $R0
    Push $R1
    StrCpy $R1 0
    ${If} $R0 == "uninstall.exe"
        ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        ${AndIfNot} ${FileExists} "$INSTDIR\uninstall.exe\*.*"
            StrCpy $R1 1
        ${EndIf}
    ${ElseIf} ${FileExists} "$INSTDIR\$R0\*.*"
        Push $R0
        Call ${un}IsPassingName
        Pop $R1
        ${If} $R1 == 0
        ${AndIf} ${FileExists} "$INSTDIR\$R0\lumarquill.exe"
        ${AndIf} ${FileExists} "$INSTDIR\$R0\${MARKER}"
            Push $R0
            Call ${un}IsVersionName
            Pop $R1
        ${EndIf}
    ${EndIf}
    StrCpy $R0 $R1
    Pop $R1
    Exch $R0
FunctionEnd

; 1 when the record names the entry on the stack, 0 otherwise.
Function ${un}Recorded
    Exch $R0
    Push $Record
    Push "|$R0|"
    Call ${un}StrLoc
    Pop $R0
    ${If} $R0 >= 0
        StrCpy $R0 1
    ${Else}
        StrCpy $R0 0
    ${EndIf}
    Exch $R0
FunctionEnd

; Adds the name on the stack to the record (in memory; WriteRecord keeps it).
Function ${un}RecordAdd
    Exch $R0
    Push $R1
    ${IfThen} $Record == "" ${|} StrCpy $Record "|" ${|}
    Push $R0
    Call ${un}Recorded
    Pop $R1
    ${IfThen} $R1 == 0 ${|} StrCpy $Record "$Record$R0|" ${|}
    Pop $R1
    Pop $R0
FunctionEnd

; Takes the name on the stack out of the record (in memory).
Function ${un}RecordDrop
    Exch $R0
    Push $R1
    Push $R2
    Push $Record
    Push "|$R0|"
    Call ${un}StrLoc
    Pop $R1
    ${If} $R1 >= 0
        StrLen $R2 $R0
        IntOp $R2 $R2 + $R1
        IntOp $R2 $R2 + 1
        StrCpy $R0 $Record $R1
        StrCpy $R2 $Record "" $R2
        StrCpy $Record "$R0$R2"
    ${EndIf}
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd

; The first name of the "|"-separated list in $R9, which loses it, into $R8; $R8 is empty at the end of the list.
; The list is copied from $Record into $R9 beforehand, so that entries can be dropped on the way.
Function ${un}NextName
    Push $R0
    StrCpy $R9 $R9 "" 1
    Push $R9
    Push "|"
    Call ${un}StrLoc
    Pop $R0
    ${If} $R0 < 0
        StrCpy $R8 ""
        StrCpy $R9 ""
    ${Else}
        StrCpy $R8 $R9 $R0
        StrCpy $R9 $R9 "" $R0
    ${EndIf}
    Pop $R0
FunctionEnd

; Reads ${RECORD} into $Record, which stays empty when there is none.
Function ${un}ReadRecord
    Push $R0
    Push $R1
    Push $R2
    StrCpy $Record ""
    ClearErrors
    FileOpen $R0 "$INSTDIR\${RECORD}" r
    ${IfNot} ${Errors}
        StrCpy $Record "|"
        ${Do}
            ClearErrors
            FileRead $R0 $R1
            ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
            ${Do}
                StrCpy $R2 $R1 1 -1
                ${If} $R2 == "$\r"
                ${OrIf} $R2 == "$\n"
                    StrCpy $R1 $R1 -1
                ${Else}
                    ${ExitDo}
                ${EndIf}
            ${Loop}
            ; Only names of the forms the installer writes: a line added by hand or by another program names
            ; nothing of ours, and would keep the record (and the folder) after the uninstaller.
            Push $R1
            Call ${un}IsVersionName
            Pop $R2
            ${If} $R2 == 0
                Push $R1
                Call ${un}IsPassingName
                Pop $R2
            ${EndIf}
            ${If} $R2 == 1
            ${OrIf} $R1 == "uninstall.exe"
                Push $R1
                Call ${un}RecordAdd
            ${EndIf}
        ${Loop}
        FileClose $R0
    ${EndIf}
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd

; Writes $Record to ${RECORD} in one rename (an empty record removes the file); the error flag is set when it
; could not be written. (Testing the error flag clears it, hence the written state in $R1.)
Function ${un}WriteRecord
    Push $R0
    Push $R1
    Push $R8
    Push $R9
    StrCpy $R1 0
    ClearErrors
    ${If} $Record == "|"
        Delete "$INSTDIR\${RECORD}"
        ${IfNot} ${Errors}
            StrCpy $R1 1
        ${EndIf}
    ${Else}
        FileOpen $R0 "$INSTDIR\${RECORD}.new" w
        ${IfNot} ${Errors}
            FileWrite $R0 "# What the Lumarquill installer put in this folder: its updates and its uninstaller remove$\r$\n"
            FileWrite $R0 "# these and nothing else.$\r$\n"
            StrCpy $R9 $Record
            ${Do}
                Call ${un}NextName
                ${IfThen} $R8 == "" ${|} ${ExitDo} ${|}
                FileWrite $R0 "$R8$\r$\n"
            ${Loop}
            FileClose $R0
            ${IfNot} ${Errors}
                ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
                System::Call 'kernel32::MoveFileExW(w "$INSTDIR\${RECORD}.new", w "$INSTDIR\${RECORD}", i 9) i .R1'
            ${EndIf}
            ${IfThen} $R1 == 0 ${|} Delete "$INSTDIR\${RECORD}.new" ${|}
        ${EndIf}
    ${EndIf}
    ClearErrors
    ${IfThen} $R1 == 0 ${|} SetErrors ${|}
    Pop $R9
    Pop $R8
    Pop $R1
    Pop $R0
FunctionEnd

; Writes ${MARKER} into the folder on the stack; the error flag is set when it could not be written.
Function ${un}WriteMarker
    Exch $R0
    Push $R1
    Push $R2
    StrCpy $R2 0
    ClearErrors
    FileOpen $R1 "$R0\${MARKER}" w
    ${IfNot} ${Errors}
        FileWrite $R1 "The Lumarquill installer made this folder: its next update or its uninstaller removes it.$\r$\n"
        FileClose $R1
        ${IfNot} ${Errors}
            StrCpy $R2 1
        ${EndIf}
    ${EndIf}
    ClearErrors
    ${IfThen} $R2 == 0 ${|} SetErrors ${|}
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd

; Takes the entry named on the stack out of the record unless it is there and still looks like ours.
Function ${un}ForgetUnlessOurs
    Exch $R0
    Push $R1
    Push $R0
    Call ${un}LooksOurs
    Pop $R1
    ${If} $R1 == 0
        Push $R0
        Call ${un}RecordDrop
    ${EndIf}
    Pop $R1
    Pop $R0
FunctionEnd

; Removes the folder on the stack and what is in it, except links (junctions, symbolic links): the installer made
; none, and removing one may remove what it points at (RMDir /r empties the folder a junction points at, and Wine
; deletes a linked file's target), so a link and the folders holding it stay.
Function ${un}RemoveTree
    Exch $R0
    Push $R1 ; search handle
    Push $R2 ; name
    Push $R3 ; attributes
    System::Call 'kernel32::GetFileAttributesW(w R0) i .R3'
    IntOp $R3 $R3 & 0x400 ; FILE_ATTRIBUTE_REPARSE_POINT
    ${If} $R3 = 0
        FindFirst $R1 $R2 "$R0\*"
        ${DoWhile} $R2 != ""
            ${If} $R2 != "."
            ${AndIf} $R2 != ".."
                System::Call 'kernel32::GetFileAttributesW(w "$R0\$R2") i .R3'
                IntOp $R3 $R3 & 0x410 ; FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY
                ${If} $R3 = 0x10
                    Push "$R0\$R2"
                    Call ${un}RemoveTree
                ${ElseIf} $R3 = 0
                    Delete "$R0\$R2"
                ${EndIf}
            ${EndIf}
            FindNext $R1 $R2
        ${Loop}
        FindClose $R1
        RMDir $R0
    ${EndIf}
    Pop $R3
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd

; Removes the unpacking or removing folder named on the stack when it still looks like ours; it stays recorded
; while anything of it is left.
Function ${un}RemovePassing
    Exch $R0
    Push $R1
    Push $R0
    Call ${un}LooksOurs
    Pop $R1
    ${If} $R1 == 1
        Push "$INSTDIR\$R0"
        Call ${un}RemoveTree
    ${EndIf}
    Push $R0
    Call ${un}ForgetUnlessOurs
    Pop $R1
    Pop $R0
FunctionEnd

; Removes the version folder named on the stack when it still looks like ours, under its .removing- name, so that
; whatever a failure leaves is known by its name: first renamed (recorded under the new name beforehand), which a
; folder a program runs from cannot be. 0 when it stays for that reason, 1 otherwise (an entry that is not ours any
; more is forgotten).
Function ${un}RemoveVersion
    Exch $R0
    Push $R1
    Push $R2 ; 1 when the .removing- name was recorded already: a folder of ours that stayed holds it
    Push $R0
    Call ${un}LooksOurs
    Pop $R1
    ${If} $R1 == 0
        Push $R0
        Call ${un}RecordDrop
        StrCpy $R1 1
    ${Else}
        Push ".removing-$R0"
        Call ${un}Recorded
        Pop $R2
        Push ".removing-$R0"
        Call ${un}RecordAdd
        Call ${un}WriteRecord
        ${IfNot} ${Errors}
            Rename "$INSTDIR\$R0" "$INSTDIR\.removing-$R0"
            ${IfNot} ${Errors}
                StrCpy $R1 2
            ${EndIf}
        ${EndIf}
        ${If} $R1 != 2
            ${If} $R2 == 0
                Push ".removing-$R0"
                Call ${un}RecordDrop
            ${EndIf}
            StrCpy $R1 0
        ${Else}
            Push $R0
            Call ${un}RecordDrop
            Push ".removing-$R0"
            Call ${un}RemovePassing
            DetailPrint "Removed $INSTDIR\$R0"
            StrCpy $R1 1
        ${EndIf}
    ${EndIf}
    StrCpy $R0 $R1
    Pop $R2
    Pop $R1
    Exch $R0
FunctionEnd

; Without a record, takes over what an earlier installer (which kept none) left in $INSTDIR: uninstall.exe and the
; version folder "Installed apps" names when its entry names this folder, and in %LOCALAPPDATA%\Programs\Lumarquill,
; which is Lumarquill's own, also every version folder holding lumarquill.exe and the unpacking and removing
; folders. A /D= folder that no entry names is taken for the person's: nothing in it is taken over.
Function ${un}AdoptEarlier
    Push $R0
    Push $R1
    Push $R2
    Push $R3
    Push $R8
    Push $R9
    StrCpy $Record "|"
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $R3 0
    ${If} $R0 == $INSTDIR
        StrCpy $R3 1
    ${ElseIf} $INSTDIR == "$LOCALAPPDATA\Programs\Lumarquill"
        StrCpy $R3 2
    ${EndIf}
    ${If} $R3 != 0
    ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
        Push "uninstall.exe"
        Call ${un}RecordAdd
    ${EndIf}
    ${If} $R3 == 1
        ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "DisplayIcon"
        ${GetParent} $R0 $R1
        ${GetFileName} $R1 $R2
        Push $R2
        Call ${un}IsVersionName
        Pop $R0
        ${If} $R0 == 1
        ${AndIf} $R1 == "$INSTDIR\$R2"
        ${AndIf} ${FileExists} "$R1\lumarquill.exe"
            Push $R2
            Call ${un}RecordAdd
        ${EndIf}
    ${EndIf}
    ${If} $INSTDIR == "$LOCALAPPDATA\Programs\Lumarquill"
        FindFirst $R0 $R1 "$INSTDIR\*"
        ${DoWhile} $R1 != ""
            ${If} ${FileExists} "$INSTDIR\$R1\*.*"
                Push $R1
                Call ${un}IsPassingName
                Pop $R2
                ${If} $R2 == 0
                ${AndIf} ${FileExists} "$INSTDIR\$R1\lumarquill.exe"
                    Push $R1
                    Call ${un}IsVersionName
                    Pop $R2
                ${EndIf}
                ${If} $R2 == 1
                    Push $R1
                    Call ${un}RecordAdd
                ${EndIf}
            ${EndIf}
            FindNext $R0 $R1
        ${Loop}
        FindClose $R0
    ${EndIf}
    ; The version folders taken over carry the marker from now on, as those the installer makes.
    StrCpy $R9 $Record
    ${Do}
        Call ${un}NextName
        ${IfThen} $R8 == "" ${|} ${ExitDo} ${|}
        Push $R8
        Call ${un}IsVersionName
        Pop $R0
        ${If} $R0 == 1
            Push "$INSTDIR\$R8"
            Call ${un}WriteMarker
        ${EndIf}
    ${Loop}
    Pop $R9
    Pop $R8
    Pop $R3
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd

!macroend
