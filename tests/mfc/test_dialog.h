// Identifiers of the test dialogs.
#define IDD_TEST 102
#define IDD_TEST_WIDE 103
#define IDD_TEST_MOVED 104
#define IDD_MISSING 199
// Control identifiers inside those dialogs; each must match its resource definition.
#define IDC_TEXT 1000
#define IDC_OPEN 1001
#define IDC_POSITION 1002
#define IDC_INT 1003
#define IDC_BACK 1007
#define IDC_DWORD 1021
#define IDC_FLOAT 1029
