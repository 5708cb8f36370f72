// Builds the precompiled header the libraries reuse.
