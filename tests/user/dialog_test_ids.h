// Resource ids of the dialog tests' resource script.
#pragma once

#define IDI_APP 101
#define IDD_ABOUT 103
#define IDD_FORM 110
#define IDD_BADCLASS 111
#define IDD_CENTRED 112
#define IDD_FIELDS 113
#define IDC_STATIC -1
#define IDC_FIRST 201
#define IDC_NOSTOP 202
#define IDC_SECOND 203
#define IDC_OFF 204
#define IDC_THIRD 205
#define IDC_LABEL 206
#define IDC_RATE 207
#define IDC_BITS 208
