// Compiled only to build the shared precompiled header its target carries.
