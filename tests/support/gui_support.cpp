// Placeholder: GUI test support (being built).
