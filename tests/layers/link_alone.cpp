// Linked whole with one platform library and what it declares it depends on: building
// it is the check.
#ifdef LINK_ALONE_WINMAIN
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
#else
int main() { return 0; }
#endif
