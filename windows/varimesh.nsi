; Installer of Varimesh for Windows (NSIS). scripts/build-windows.sh runs
;   makensis -DVERSION=1.06 -DSTAGE=<staged files> -DOUTFILE=<...>\varimesh-setup.exe
; through windows/make-installer.sh (the CMake target "installer").
; Installs the program and its catalogues into one folder, a start-menu entry,
; an inbound firewall rule for the program (the devices answer a search on UDP
; 8003 and connect back for active FTP) and an uninstaller. The settings file
; in %APPDATA% belongs to the user and stays when the program is removed.
; A 64-bit installer for the 64-bit program (it also runs where no 32-bit
; subsystem is installed, as under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!define PRODUCT "Varimesh"
!define PUBLISHER "Koven electronic GmbH & Co KG"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varimesh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "Software\${PRODUCT}" "InstallDir"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define MUI_ICON "${STAGE}\varimesh.ico"
!define MUI_UNICON "${STAGE}\varimesh.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\varimesh.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"

Function .onInit
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Section "Varimesh"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\varimesh.exe"
  SetOutPath "$INSTDIR\de"
  File "${STAGE}\de\Varimesh.mo"
  File /nonfatal "${STAGE}\de\wxstd.mo"
  SetOutPath "$INSTDIR\fr"
  File "${STAGE}\fr\Varimesh.mo"
  File /nonfatal "${STAGE}\fr\wxstd.mo"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\varimesh.exe" "" "$INSTDIR\varimesh.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  ; Devices sit on plain shop-floor segments that Windows often files as a
  ; "public" network, so the rule covers every profile but only this program
  ; and only peers on the local subnet.
  nsExec::Exec 'netsh advfirewall firewall delete rule name="${PRODUCT}"'
  Pop $0
  nsExec::Exec 'netsh advfirewall firewall add rule name="${PRODUCT}" dir=in action=allow program="$INSTDIR\varimesh.exe" enable=yes profile=any remoteip=localsubnet'
  Pop $0

  WriteRegStr HKLM "Software\${PRODUCT}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varimesh.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  nsExec::Exec 'netsh advfirewall firewall delete rule name="${PRODUCT}"'
  Pop $0
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\de\Varimesh.mo"
  Delete "$INSTDIR\de\wxstd.mo"
  RMDir "$INSTDIR\de"
  Delete "$INSTDIR\fr\Varimesh.mo"
  Delete "$INSTDIR\fr\wxstd.mo"
  RMDir "$INSTDIR\fr"
  Delete "$INSTDIR\varimesh.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\${PRODUCT}"
SectionEnd
