// A library of the tests' own, for the loader's tests on Windows, where the system's libraries
// are not files of their own to load from another folder.

extern "C" __declspec(dllexport) int PlatformTestAnswer();

int PlatformTestAnswer() { return 42; }
