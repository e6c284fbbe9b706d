// Linked into every test program and stand-in, so that the packager can tell one that was put among the outside
// programs and keep it out of a release.
extern "C" {
extern const char velquin_test_program_mark[];
[[gnu::used]] const char velquin_test_program_mark[] = "VELQUIN TEST PROGRAM: never part of a release";
}
