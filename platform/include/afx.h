// The class library's base: objects, exceptions, texts and the file class, over the
// platform's file calls. Failures of an open file's operations are thrown as a
// CFileException* that the catcher releases with Delete().
#pragma once

#include <windows.h>

#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef PASCAL
#define PASCAL
#endif
#define AFX_CDECL
#define afx_msg

// The module that holds the program's resources (the program itself).
HINSTANCE AFXAPI AfxGetResourceHandle();
HINSTANCE AFXAPI AfxGetInstanceHandle();

#include "afxstr.h"

class CObject {
 public:
  virtual ~CObject() = default;

 protected:
  CObject() = default;
};

class CException {
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  virtual ~CException() = default;
  // Releases an exception that was thrown with new; one made on the stack stays.
  void Delete();
  // The text that tells the user what went wrong, cut to nMaxError characters with its
  // terminator; FALSE (and an empty text) when the exception has none.
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;
  // Shows that text in a message box captioned with the application's name, or a text of
  // the framework's own when the exception has none; the box's answer.
  virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) const;

 protected:
  BOOL m_bAutoDelete;
};

class CFileException : public CException {
 public:
  enum {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };

  explicit CFileException(int cause = none, LONG lOsError = -1) : CException(TRUE), m_cause(cause), m_lOsError(lOsError) {}

  // The cause that a system error code stands for.
  static int OsErrorToException(LONG lOsError);
  // Throws a new CFileException for a system error code.
  [[noreturn]] static void ThrowOsError(LONG lOsError);
  // What the cause means, with the system's error code.
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

  int m_cause;
  LONG m_lOsError;
};

// Thrown to stop an operation after the user has been told why (a field that does not
// parse): the catcher says nothing more.
class CUserException : public CException {
 public:
  CUserException() : CException(TRUE) {}
};

class CFile {
 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000
  };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

  static const HANDLE hFileNull;

  CFile();
  explicit CFile(HANDLE hFile);
  // Opens at once; a failure is thrown.
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE when the file cannot be opened, with the cause in *pError when one is given.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
  // The bytes read, fewer than asked at the end of the file.
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  // The new position from the start of the file.
  virtual LONG Seek(LONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }
  virtual DWORD GetLength() const;
  virtual DWORD GetPosition() const;
  virtual void Flush();
  virtual void Close();
  // Closes without reporting anything: for clean-up after a failure.
  virtual void Abort();

  HANDLE m_hFile;

 protected:
  BOOL m_bCloseOnDelete;
};
