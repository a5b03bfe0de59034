; Installer of Varimesh for Windows (NSIS). windows/make-installer.sh runs
;   makensis -DVERSION=1.06 -DSTAGE=<staged files> -DOUTFILE=<...>\varimesh-setup.exe
;            [-DSIGN_COMMAND=<command signing the file %1>]
; (the CMake target "installer").
;
; Two ways to install, chosen on the first page or by /currentuser and
; /allusers on the command line (with /S for a silent installation):
; - for the current user only: no administrator rights needed (service laptops
;   are often locked down), into the user's programs folder
;   (%LOCALAPPDATA%\Programs\Varimesh), start-menu entry and "Apps" entry
;   under HKCU. Adding a firewall rule needs administrator rights, so there is
;   none (README: what to ask IT for).
; - for all users: administrator rights, into Program Files, HKLM, and the
;   inbound firewall rules for varimesh.exe (below).
; A user without administrator rights gets the first without a page to
; choose; one with them is asked for elevation at the start (Windows cannot
; grant it half-way through) and may still choose the first.
;
; The program, the console program varimesh-cli.exe and the catalogues go into
; one folder, with a start-menu entry and an uninstaller. The settings file in
; %APPDATA% belongs to the user and stays when the program is removed.
;
; /FIREWALLLOG=<file> (installer and uninstaller) appends every netsh command
; line they run to that file, for IT's records and for the installer test.
;
; A 64-bit installer for the 64-bit program (it also runs where no 32-bit
; subsystem is installed, as under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!define PRODUCT "Varimesh"
!define PUBLISHER "Koven electronic GmbH & Co KG"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varimesh"
; The firewall rules, by name (English, as Windows shows them to IT).
!define RULE_SEARCH "Varimesh: device search (UDP 8003)"
!define RULE_FTP "Varimesh: active FTP data (TCP)"
; The one rule of earlier versions, removed on an update.
!define RULE_OLD "Varimesh"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "Software\${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifdef SIGN_COMMAND
  ; The uninstaller is written at build time inside the installer; both are
  ; signed as they are finished.
  !uninstfinalize '${SIGN_COMMAND}' = 0
  !finalize '${SIGN_COMMAND}' = 0
!endif

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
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
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"

LangString NoFirewallRule ${LANG_ENGLISH} "No firewall rule: adding one needs administrator rights (installation for all users). The file pages need none; the rules let in late answers to a search (UDP 8003) and the devices' connections in active FTP."
LangString NoFirewallRule ${LANG_GERMAN} "Keine Firewall-Regel: Dafür sind Administratorrechte nötig (Installation für alle Benutzer). Die Dateiseiten brauchen keine; die Regeln lassen späte Antworten auf eine Suche (UDP 8003) und die Verbindungen der Geräte bei aktivem FTP herein."
LangString NoFirewallRule ${LANG_FRENCH} "Pas de règle de pare-feu : il faut pour cela des droits d'administrateur (installation pour tous les utilisateurs). Les pages de fichiers n'en ont pas besoin ; les règles laissent entrer les réponses tardives à une recherche (UDP 8003) et les connexions des appareils en FTP actif."
LangString UninstallNeedsAdmin ${LANG_ENGLISH} "${PRODUCT} was installed for all users of this computer: removing it needs administrator rights."
LangString UninstallNeedsAdmin ${LANG_GERMAN} "${PRODUCT} wurde für alle Benutzer dieses Computers installiert: Zum Entfernen sind Administratorrechte nötig."
LangString UninstallNeedsAdmin ${LANG_FRENCH} "${PRODUCT} a été installé pour tous les utilisateurs de cet ordinateur : le supprimer nécessite des droits d'administrateur."

Var FirewallLog

; Runs one netsh command (its arguments after "netsh") and notes it in the
; firewall log when one was asked for. netsh's own answer goes to the details
; list; a failure does not stop the installation (the README says how to add
; the rules by hand).
!macro NETSH_FUNCTION PREFIX
  Function ${PREFIX}Netsh
    Exch $R0
    Push $R1
    StrCpy $R0 '"$SYSDIR\netsh.exe" advfirewall firewall $R0'
    ${If} $FirewallLog != ""
      FileOpen $R1 $FirewallLog a
      FileSeek $R1 0 END
      FileWrite $R1 "$R0$\r$\n"
      FileClose $R1
    ${EndIf}
    nsExec::ExecToLog $R0
    Pop $R1
    Pop $R1
    Pop $R0
  FunctionEnd
!macroend
!insertmacro NETSH_FUNCTION ""
!insertmacro NETSH_FUNCTION "un."

!macro NETSH ARGS
  Push '${ARGS}'
  Call ${__NETSH_PREFIX}Netsh
!macroend

!macro READ_FIREWALL_LOG_OPTION
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/FIREWALLLOG=" $FirewallLog
  ${If} ${Errors}
    StrCpy $FirewallLog ""
  ${EndIf}
!macroend

Function .onInit
  !insertmacro MULTIUSER_INIT
  !insertmacro READ_FIREWALL_LOG_OPTION
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Section "Varimesh"
  SetOutPath "$INSTDIR"
  File "${STAGE}\varimesh.exe"
  File "${STAGE}\varimesh-cli.exe"
  SetOutPath "$INSTDIR\de"
  File "${STAGE}\de\Varimesh.mo"
  File /nonfatal "${STAGE}\de\wxstd.mo"
  SetOutPath "$INSTDIR\fr"
  File "${STAGE}\fr\Varimesh.mo"
  File /nonfatal "${STAGE}\fr\wxstd.mo"
  ; The manual, file by file (make-installer.sh lists them).
  !include "${MANUAL_INSTALL}"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; $SMPROGRAMS is the user's or the common start menu, as the mode set it.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\varimesh.exe" "" "$INSTDIR\varimesh.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  ${If} $MultiUser.InstallMode == "AllUsers"
    ; Inbound, for varimesh.exe only, on the domain and private profiles and
    ; never on the public one (a café's network is no place for it). From any
    ; address: devices behind a router ("Search addresses") answer and connect
    ; back from outside the local subnet. Two rules: the devices' answers to a
    ; search arrive on UDP 8003 (Windows lets a reply in by itself only for a
    ; few seconds); the file pages open their data connections themselves
    ; (passive FTP) and need no rule, so the TCP rule serves active FTP only
    ; (a device whose server refuses passive mode, or a site that sets active
    ; mode), where a device opens the data connection to the port the program
    ; chose (any local TCP port). The rule keeps its name, so that an update
    ; and the uninstaller find it.
    !define __NETSH_PREFIX ""
    !insertmacro NETSH 'delete rule name="${RULE_OLD}"'
    !insertmacro NETSH 'delete rule name="${RULE_SEARCH}"'
    !insertmacro NETSH 'delete rule name="${RULE_FTP}"'
    !insertmacro NETSH 'add rule name="${RULE_SEARCH}" dir=in action=allow program="$INSTDIR\varimesh.exe" protocol=UDP localport=8003 remoteip=any profile=domain,private enable=yes'
    !insertmacro NETSH 'add rule name="${RULE_FTP}" dir=in action=allow program="$INSTDIR\varimesh.exe" protocol=TCP localport=any remoteip=any profile=domain,private enable=yes'
    !undef __NETSH_PREFIX
  ${Else}
    DetailPrint "$(NoFirewallRule)"
  ${EndIf}

  ; SHCTX is HKLM for all users, HKCU for the current user.
  WriteRegStr SHCTX "Software\${PRODUCT}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varimesh.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; The size "Apps" shows, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  !insertmacro READ_FIREWALL_LOG_OPTION
  ; The uninstaller removes the installation it belongs to: the one whose
  ; "Apps" entry names this folder; when neither does (a folder reached by
  ; another path), the only one there is.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
  ${OrIf} $1 == ""
    Call un.MultiUser.InstallMode.CurrentUser
  ${ElseIf} $MultiUser.InstallMode != "AllUsers"
    MessageBox MB_OK|MB_ICONSTOP "$(UninstallNeedsAdmin)" /SD IDOK
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ${If} $MultiUser.InstallMode == "AllUsers"
    !define __NETSH_PREFIX "un."
    !insertmacro NETSH 'delete rule name="${RULE_SEARCH}"'
    !insertmacro NETSH 'delete rule name="${RULE_FTP}"'
    !insertmacro NETSH 'delete rule name="${RULE_OLD}"'
    !undef __NETSH_PREFIX
  ${EndIf}
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\de\Varimesh.mo"
  Delete "$INSTDIR\de\wxstd.mo"
  RMDir "$INSTDIR\de"
  Delete "$INSTDIR\fr\Varimesh.mo"
  Delete "$INSTDIR\fr\wxstd.mo"
  RMDir "$INSTDIR\fr"
  !include "${MANUAL_UNINSTALL}"
  Delete "$INSTDIR\varimesh.exe"
  Delete "$INSTDIR\varimesh-cli.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $MultiUser.InstallMode == "CurrentUser"
    ; The user's programs folder, when the installation made it and nothing
    ; else is in it (RMDir leaves a folder that holds anything).
    ${GetParent} "$INSTDIR" $0
    ${If} $0 == "$LOCALAPPDATA\Programs"
      RMDir "$0"
    ${EndIf}
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "Software\${PRODUCT}"
SectionEnd
