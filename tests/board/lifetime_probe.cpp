// A program whose globals call the platform outside WinMain, as class-library objects
// and device wrappers do: one built before the board session opens, one that finishes
// its file after WinMain has returned and the session has closed.
#include <windows.h>

#include <stdio.h>

static const char kDuring[] = "written in WinMain;";
static const char kAfter[] = " written at exit";

struct EarlyCaller {
    EarlyCaller()
    {
        HANDLE h = CreateFileW(TEXT("\\early.txt"), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        printf("early: %s, error %lu\n", h == INVALID_HANDLE_VALUE ? "refused" : "opened",
               (unsigned long)GetLastError());
    }
};

struct LateWriter {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~LateWriter()
    {
        DWORD written = 0;
        BOOL wrote = WriteFile(file, kAfter, sizeof kAfter - 1, &written, NULL);
        BOOL closed = CloseHandle(file);
        BOOL again = CloseHandle(file);
        printf("late: wrote %d, closed %d, closed again %d\n", wrote, closed, again);
    }
};

static EarlyCaller g_early;
static LateWriter g_late;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    g_late.file = CreateFileW(TEXT("\\late.txt"), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    WriteFile(g_late.file, kDuring, sizeof kDuring - 1, &written, NULL);
    printf("main: opened %d\n", g_late.file != INVALID_HANDLE_VALUE);
    return 0;
}
