// Linked into every fuzz target. Each input makes and frees many objects (connections, SQL
// statements, file buffers): with the address sanitizer's default quarantine of 256 MB of freed
// memory nearly every allocation touched a fresh page, which cost half of each run. 16 MB still
// holds what many whole inputs free, so a use after free within an input is still caught.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
