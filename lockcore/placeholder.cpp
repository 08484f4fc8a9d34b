// Replaced as the core is written.
