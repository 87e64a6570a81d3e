; The Windows installer, for 32- and 64-bit Windows. make-installer.sh writes
; faces.nsh (one section a face, with the code that removes it) and docs.nsh,
; and defines VERSION, OUTFILE, VENDOR, COPYRIGHT and ICON.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
Name "Tarvik ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${VENDOR}"
; $INSTDIR holds the manual, the licences, the bank and the uninstaller; the
; plug-ins go where hosts look.
InstallDir ""
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Tarvik"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1033 "FileDescription" "Tarvik ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include x64.nsh

!define KEY "Software\${VENDOR}\Tarvik"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik"

Var Vst2Dir64
Var Vst2Dir32
Var Dest

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE skipVst2Dir64
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Dir64
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup installs the VST 2 plug-in for 64-bit hosts (Tarvik64.dll) in the following folder. Choose the folder your 64-bit hosts scan."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 folder of 64-bit hosts"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_PRE skipVst2Dir32
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Dir32
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup installs the VST 2 plug-in for 32-bit hosts (Tarvik.dll) in the following folder. Choose the folder your 32-bit hosts scan."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 folder of 32-bit hosts"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup installs the manual, the licences, the factory bank and the uninstaller in the following folder."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Makes a face's destination folder and records whether this install made it,
; so the uninstaller removes the folder only then (and only when empty).
!macro MakeDestination id
  ${If} ${FileExists} "$Dest\*.*"
    WriteRegDWORD HKLM "${KEY}\Faces" "${id} made" 0
  ${Else}
    CreateDirectory "$Dest"
    WriteRegDWORD HKLM "${KEY}\Faces" "${id} made" 1
  ${EndIf}
  WriteRegStr HKLM "${KEY}\Faces" "${id}" "$Dest"
!macroend

; Removes what an earlier install of a face put in place; the generated
; removal of its files runs first, with $Dest set.
!macro ForgetDestination id
  ReadRegDWORD $0 HKLM "${KEY}\Faces" "${id} made"
  ${If} $0 = 1
    RMDir "$Dest"
  ${EndIf}
  DeleteRegValue HKLM "${KEY}\Faces" "${id}"
  DeleteRegValue HKLM "${KEY}\Faces" "${id} made"
!macroend

!include "${FACES}"

Section "-Manual, licences and uninstaller"
  SetShellVarContext all
  ; An earlier install, wherever it was, goes first.
  ReadRegStr $Dest HKLM "${KEY}" "InstallDir"
  ${If} $Dest != ""
    !insertmacro RemoveDocs
    Delete "$Dest\Uninstall.exe"
    RMDir "$Dest"
  ${EndIf}
  !insertmacro InstallDocs
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Tarvik"
  CreateShortcut "$SMPROGRAMS\Tarvik\Tarvik manual.lnk" "$INSTDIR\manual.html"
  CreateShortcut "$SMPROGRAMS\Tarvik\Uninstall Tarvik.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tarvik ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !insertmacro RemoveFaces
  StrCpy $Dest "$INSTDIR"
  !insertmacro RemoveDocs
  Delete "$SMPROGRAMS\Tarvik\Tarvik manual.lnk"
  Delete "$SMPROGRAMS\Tarvik\Uninstall Tarvik.lnk"
  RMDir "$SMPROGRAMS\Tarvik"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${KEY}\Faces"
  DeleteRegKey HKLM "${KEY}"
  DeleteRegKey /ifempty HKLM "Software\${VENDOR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; The VST 2 folders: given on the command line (/VST2DIR64=, /VST2DIR32=), else
; those of an earlier install, else the folders most hosts scan.
Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/VST2DIR64=" $Vst2Dir64
  ${If} ${Errors}
    ReadRegStr $Vst2Dir64 HKLM "${KEY}\Faces" "${VST2_64_ID}"
  ${EndIf}
  ${If} $Vst2Dir64 == ""
    StrCpy $Vst2Dir64 "$PROGRAMFILES64\VSTPlugins"
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/VST2DIR32=" $Vst2Dir32
  ${If} ${Errors}
    ReadRegStr $Vst2Dir32 HKLM "${KEY}\Faces" "${VST2_32_ID}"
  ${EndIf}
  ${If} $Vst2Dir32 == ""
    StrCpy $Vst2Dir32 "$PROGRAMFILES32\VSTPlugins"
  ${EndIf}
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "${KEY}" "InstallDir"
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR "$PROGRAMFILES64\Tarvik"
  ${EndIf}
  ${IfNot} ${RunningX64}
    !insertmacro Disable64BitFaces
  ${EndIf}
FunctionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Function skipVst2Dir64
  ${IfNot} ${SectionIsSelected} ${VST2_64_SECTION}
    Abort
  ${EndIf}
FunctionEnd

Function skipVst2Dir32
  ${IfNot} ${SectionIsSelected} ${VST2_32_SECTION}
    Abort
  ${EndIf}
FunctionEnd
