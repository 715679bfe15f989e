// An empty program. Each library of src/ is linked into a copy of it
// whole, with nothing but the libraries it names itself, so that a call
// into a layer the library does not link fails the build.
int main() { return 0; }
