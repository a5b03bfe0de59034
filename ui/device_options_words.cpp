// The words of the Device Options page for what its rules and workflows decide.
#include "ui/device_options_words.h"

#include <wx/intl.h>

// The `word` the window passes to the functions below: wxGetTranslation looks the text up in the
// current catalogue, and a text with no entry there comes back unchanged.
wxString Translated(const char* text) { return wxGetTranslation(text); }

// Its texts are only marked by wxTRANSLATE, which leaves them untranslated; `word` turns them into
// the language, so the caller picks the catalogue. Blank gives an empty text.
wxString StatisticsText(const StatisticsView& statistics, const Translate& word) {
    switch (statistics.state) {
    case StatisticsState::Blank: return wxEmptyString;
    case StatisticsState::NothingMoved: return word(wxTRANSLATE("no bytes transmitted"));
    case StatisticsState::Errors:
        // `%%` prints one percent sign: errors 3 and percent 1 read "3 errors (~1%)". Both values
        // are cast to unsigned long to match `%lu`.
        return wxString::Format(word(wxTRANSLATE("%lu errors (~%lu%%)")),
                                static_cast<unsigned long>(statistics.errors),
                                static_cast<unsigned long>(statistics.percent));
    }
    // A state that none of the cases returns for gives an empty text.
    return wxEmptyString;
}

// Found shows the entry exactly as it was found, untranslated; every other state is a fixed text
// from the catalogue, and Blank is empty.
wxString BootFileText(const BootFileView& bootFile, const Translate& word) {
    switch (bootFile.state) {
    case BootFileState::Blank: return wxEmptyString;
    case BootFileState::Found: return bootFile.entry;
    case BootFileState::NoneFound: return word(wxTRANSLATE("none found"));
    case BootFileState::MultipleFound: return word(wxTRANSLATE("multiple files found!"));
    case BootFileState::ConnectionFailed: return word(wxTRANSLATE("connection failed"));
    case BootFileState::EmptyPath: return word(wxTRANSLATE("empty path!"));
    }
    return wxEmptyString;
}

// Empty when the device is inside this computer's networks. localNetworks is put into the text
// exactly as it is held.
wxString OutsideNetworksText(const DeviceInfo& device, const Translate& word) {
    if (!device.outsideLocalNetworks) return wxEmptyString;
    // TRANSLATORS: %s names this computer's adapters with their subnets,
    // e.g. "Ethernet 10.1.2.5/24, WLAN 192.168.1.20/24".
    const wxString text = wxString::Format(word(wxTRANSLATE("outside this computer's networks: %s")),
                                           device.localNetworks);
    // A skipped test wraps the whole text, so it reads "not tested: outside this computer's
    // networks: ...".
    if (!device.testSkippedOutside) return text;
    // TRANSLATORS: put before "outside this computer's networks: ..." when
    // the connection test did not try the device.
    return wxString::Format(word(wxTRANSLATE("not tested: %s")), text);
}

wxString SharedAddressText(const DeviceInfo& device, const Translate& word) {
    if (device.addressSharedWith == 0) return wxEmptyString;
    // Two texts rather than a plural form: the report's words go through
    // `word`, which takes one text (English and the catalogues' languages
    // use the singular for one alone).
    const wxString text =
        device.addressSharedWith == 1
            ? wxString::Format(word(wxTRANSLATE("shares its address %s with 1 other device")),
                               device.contactAddress)
            : wxString::Format(word(wxTRANSLATE("shares its address %s with %u other devices")),
                               device.contactAddress, device.addressSharedWith);
    // The same "not tested: " wrapping as for the outside-networks note, decided by its own flag.
    if (!device.testSkippedShared) return text;
    return wxString::Format(word(wxTRANSLATE("not tested: %s")), text);
}

// Joins the two notes for one line: shared address first, then networks.
wxString NetworkNoteText(const DeviceInfo& device, const Translate& word) {
    const wxString shared = SharedAddressText(device, word);
    const wxString outside = OutsideNetworksText(device, word);
    // When either part is empty, plain concatenation yields the other one, or an empty text if
    // both are empty; only two texts get the "; " between them.
    if (shared.empty() || outside.empty()) return shared + outside;
    return shared + "; " + outside;
}

// Unlike the `word` functions above, these messages go through _(), which means the current
// catalogue at once. Saved and NothingLoaded have no case of their own and get "Unknown error", as
// does any unlisted value.
wxString ChipIniSaveMessage(ChipIniSaveResult result) {
    switch (result) {
    case ChipIniSaveResult::ConnectionFailed: return _("Error opening FTP-connection!");
    case ChipIniSaveResult::NotWritten:
        // The heading and the detail are separate catalogue texts joined by a line break, so a
        // heading translated once serves all three failures.
        return wxString(_("Error saving chip.ini!")) + "\n" +
               _("The device keeps the CHIP.INI it had; nothing was changed.");
    case ChipIniSaveResult::ReadBackDiffered:
        return wxString(_("Error saving chip.ini!")) + "\n" +
               _("The file read back from the device differed from the one sent. The previous "
                 "CHIP.INI was put back; nothing was changed.");
    case ChipIniSaveResult::MayBeDamaged:
        return wxString(_("Error saving chip.ini!")) + "\n" +
               _("The previous CHIP.INI could not be put back: the device's CHIP.INI may be "
                 "damaged. Do not switch the device off; restore CHIP.INI as soon as it can be "
                 "reached again.");
    case ChipIniSaveResult::NotKept:
        return _("No copy of the device's CHIP.INI could be kept on this computer, so nothing "
                 "was written. Check that your data folder can be written.");
    case ChipIniSaveResult::ChangedOnDevice:
        return _("CHIP.INI was changed on the device after it was read for this save, so "
                 "nothing was written. Press \"Save and reboot\" again to see the changes.");
    case ChipIniSaveResult::Saved:
    case ChipIniSaveResult::NothingLoaded: break;
    }
    return _("Unknown error");
}

// The six socket-level failures share one message. Taken and UnusableInput fall through to
// "Unknown error".
wxString NetworkConfigMessage(NetworkConfigResult result) {
    switch (result) {
    case NetworkConfigResult::NoSocket:
    case NetworkConfigResult::NoNonBlockingMode:
    case NetworkConfigResult::NoBroadcast:
    case NetworkConfigResult::BindFailed:
    case NetworkConfigResult::SendFailed:
    case NetworkConfigResult::ReceiveFailed: return _("Communication error!");
    case NetworkConfigResult::NoReply: return _("Timout receiving answer!");
    case NetworkConfigResult::Refused: return _("Password wrong or needed!");
    case NetworkConfigResult::ChangeFailed: return _("Configuration change failed!");
    case NetworkConfigResult::OtherDevicesAnswered:
        return _("Another device took the network settings too.");
    case NetworkConfigResult::Taken:
    case NetworkConfigResult::UnusableInput: break;
    }
    return _("Unknown error");
}

// What is wrong with a CHIP.INI value, for the field named.
wxString ChipIniValueMessage(ChipIniValueProblem problem, const wxString& field) {
    // `field` is put into the text as given; FormCheckMessage passes the field's name already
    // translated. None gives an empty text.
    switch (problem) {
    case ChipIniValueProblem::LeadingQuote:
        return wxString::Format(_("The %s must not start with a quotation mark (\"): "
                                  "CHIP.INI would not keep it as typed."),
                                field);
    case ChipIniValueProblem::ControlCharacter:
        return wxString::Format(
            _("The %s must not contain tabs, line breaks or other control characters."), field);
    case ChipIniValueProblem::NotEightBit:
        return wxString::Format(_("The %s contains a character the device cannot store. "
                                  "Use Western European letters only."),
                                field);
    case ChipIniValueProblem::None: break;
    }
    return wxString();
}

// Names the field and says what it must hold: the technician has to know
// which of the three to correct.
wxString AddressCheckMessage(const AddressCheck& check) {
    // NotContiguous, NetworkAddress, BroadcastAddress and OutsideSubnet each have one text
    // whatever check.field holds.
    switch (check.problem) {
    case AddressProblem::NotFourNumbers:
        // Only the four-numbers problem depends on the field: Netmask and Gateway have their own
        // examples, the gateway's allowing an empty value.
        switch (check.field) {
        case AddressField::Netmask:
            return _("The netmask must be four numbers from 0 to 255, such as 255.255.255.0.");
        case AddressField::Gateway:
            return _("The gateway must be empty or four numbers from 0 to 255, "
                     "such as 192.168.0.1.");
        // Any other field, the IP address among them, gets the IP address text.
        default:
            return _("The IP address must be four numbers from 0 to 255, such as 192.168.0.10.");
        }
    case AddressProblem::NotContiguous:
        return _("The netmask is not valid: its bits must be set from the left without a gap, "
                 "such as 255.255.255.0.");
    case AddressProblem::NetworkAddress:
        return _("The IP address is the address of the network itself. "
                 "Choose another IP address for the device.");
    case AddressProblem::BroadcastAddress:
        return _("The IP address is the broadcast address of its network. "
                 "Choose another IP address for the device.");
    case AddressProblem::OutsideSubnet:
        return _("The gateway is not in the network of the IP address and netmask. "
                 "Leave it empty or enter a gateway in that network.");
    // A problem not listed above, None among them, gives "Unknown error".
    default: return _("Unknown error");
    }
}

// The problem picks the text. For a CHIP.INI value the table gives the field's name, which is
// looked up in the catalogue only when the message is built.
wxString FormCheckMessage(const FormCheck& check) {
    // The names of the CHIP.INI values in the message.
    static const struct {
        FormField field;
        const char* name;
    } kValueNames[] = {
        {FormField::DeviceName, wxTRANSLATE("device name")},
        {FormField::FtpServer, wxTRANSLATE("FTP server's IP address")},
        {FormField::FtpUser, wxTRANSLATE("FTP server's user")},
        {FormField::FtpPassword, wxTRANSLATE("FTP server's password")},
    };
    switch (check.problem) {
    case FormProblem::None: break;
    // Not in the catalogue: shown as they are.
    case FormProblem::BootPathBadCharacters:
        return "Invalid characters in CNC boot option Path!\n"
               "Allowed characters are A-Z, 0-9 and _-~:*\\.";
    case FormProblem::BootPathTooLong:
        return "CNC boot option Path is too long!\nMax. 31 characters are allowed.";
    case FormProblem::ChipIniValue:
        // A ChipIniValue problem on a field that is not in the table breaks out and gives an empty
        // text.
        for (const auto& value : kValueNames) {
            if (value.field == check.field)
                return ChipIniValueMessage(check.value, wxGetTranslation(value.name));
        }
        break;
    case FormProblem::BlankInNetworkValue:
        return _("Invalid IP, Netmask or Gateway!\n"
                 "Blanks are not allowed inside a value.");
    // The address problems carry their own field, so AddressCheckMessage picks the text.
    case FormProblem::NetworkAddress: return AddressCheckMessage(check.addresses);
    }
    return wxEmptyString;
}

// True only for ChipIniValue and NetworkAddress, the two problems whose message is built from a
// field the check names (check.field, or the field inside check.addresses).
bool FormCheckSelectsField(const FormCheck& check) {
    return check.problem == FormProblem::ChipIniValue ||
           check.problem == FormProblem::NetworkAddress;
}

// The failures reuse the CHIP.INI save texts, so the same trouble reads the same either way: a
// value the device cannot store is shown as the NotWritten message. Ready gives "Unknown error".
wxString SavePrepareMessage(SavePrepareResult result) {
    switch (result) {
    case SavePrepareResult::ConnectionFailed:
        return ChipIniSaveMessage(ChipIniSaveResult::ConnectionFailed);
    case SavePrepareResult::NotRead:
        return _("CHIP.INI could not be read from the device, so nothing was changed. "
                 "Check the device's drive A, then try again.");
    case SavePrepareResult::NotEightBit: return ChipIniSaveMessage(ChipIniSaveResult::NotWritten);
    case SavePrepareResult::Ready: break;
    }
    return _("Unknown error");
}

// Only the outcomes in the cases that return get a text here. Taken, NotConfirmed,
// NetworkFailedChipIniKept and SharedWithOtherDevices give an empty one.
wxString SaveFailureMessage(const SaveResult& result) {
    wxString message;
    switch (result.outcome) {
    case SaveOutcome::ChipIniFailed: return ChipIniSaveMessage(result.chipIni);
    case SaveOutcome::NetworkFailed: return NetworkConfigMessage(result.network);
    case SaveOutcome::NetworkFailedPutBack:
        message = NetworkConfigMessage(result.network);
        message += "\n\n";
        // Only a putBack of Saved counts as restored; any other result means the new CHIP.INI may
        // still be on the device, so the text points to the restore.
        message += result.putBack == ChipIniSaveResult::Saved
                       ? _("CHIP.INI was put back as it was. Nothing was changed on the "
                           "device and it was not rebooted.")
                       : _("The previous CHIP.INI could not be put back: the device may "
                           "take the new settings at its next start. Use \"Restore "
                           "CHIP.INI ...\" before it is switched off.");
        return message;
    case SaveOutcome::NotPrepared: return SavePrepareMessage(result.prepared);
    case SaveOutcome::Taken:
    case SaveOutcome::NotConfirmed:
    case SaveOutcome::NetworkFailedChipIniKept:
    // The page names the devices: it knows them.
    case SaveOutcome::SharedWithOtherDevices: break;
    }
    return wxEmptyString;
}

// The network error, then what was saved, then an ending that depends on `canReboot`. Each part is
// separated by a blank line, except the power-cycle hint, which follows a single break.
wxString KeptChipIniMessage(const SaveResult& result, bool canReboot) {
    wxString text = NetworkConfigMessage(result.network);
    text += "\n\n";
    text += _("The network settings were not changed. The other settings were saved in "
              "CHIP.INI and take effect at the next reboot of the device.");
    // Without a reboot the text ends with the instruction and asks nothing.
    if (!canReboot) {
        // No shell log-in: the program cannot reboot it.
        text += "\n";
        text += _("Switch the device off and on to reboot it.");
        return text;
    }
    text += "\n\n";
    text += _("Reboot the device now?");
    return text;
}

// `name` is the device's name, used by the Restored and NoCopy texts. CopyUnreadable names the
// copy's path instead. NoConnection and NotWritten reuse the CHIP.INI save texts, and NotChosen
// gives an empty text.
wxString RestoreMessage(const RestoreResult& result, const wxString& name) {
    switch (result.outcome) {
    case RestoreOutcome::Restored:
        return wxString::Format(_("CHIP.INI of %s was written back and read back unchanged.\n"
                                  "Reboot the device now so that it takes these settings?"),
                                name);
    case RestoreOutcome::NoConnection:
        return ChipIniSaveMessage(ChipIniSaveResult::ConnectionFailed);
    case RestoreOutcome::NoCopy:
        return wxString::Format(_("There is no copy of CHIP.INI of %s on this computer.\n"
                                  "A copy is kept before every save."),
                                name);
    case RestoreOutcome::CopyUnreadable:
        return wxString::Format(_("The copy %s could not be read."), result.copyPath);
    case RestoreOutcome::NotWritten: return ChipIniSaveMessage(result.chipIni);
    case RestoreOutcome::NotChosen: break;
    }
    return wxEmptyString;
}
