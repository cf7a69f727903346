// GDI: device contexts and stock objects.
#pragma once

#include "windef.h"

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define CLR_INVALID 0xFFFFFFFF
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
HGDIOBJ WINAPI GetStockObject(int fnObject);
DWORD WINAPI GetObjectType(HGDIOBJ h);
HPEN WINAPI CreatePen(int fnPenStyle, int nWidth, COLORREF crColor);
#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5
HBRUSH WINAPI CreateSolidBrush(COLORREF crColor);
BOOL WINAPI DeleteObject(HGDIOBJ hObject);
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj);
COLORREF WINAPI SetPixel(HDC hdc, int X, int Y, COLORREF crColor);
COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos);
int WINAPI ExtEscape(HDC hdc, int nEscape, int cbInput, LPCSTR lpszInData, int cbOutput, LPSTR lpszOutData);
