// Placeholder: replaced by the LAN test helper.
