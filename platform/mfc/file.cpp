// CFile and its exception, over CreateFileW, ReadFile, WriteFile, SetFilePointer,
// GetFileSize and CloseHandle.
#include <afx.h>

// An exception thrown with new is released by its catcher through this call, as
// ProcessHandlerException does; when m_bAutoDelete is unset, the object is left alone.
void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

namespace {

// Copies text into the caller's buffer, cut to fit with its terminator.
BOOL CopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError) {
  // A null buffer or a zero size has no room even for the terminator, so nothing is written and
  // FALSE is returned.
  if (!lpszError || nMaxError == 0) return FALSE;
  UINT n = static_cast<UINT>(text.GetLength());
  // One unit is kept for the terminator. For example, a 20-unit text going into an 8-unit buffer
  // copies 7 units and then the 0.
  if (n > nMaxError - 1) n = nMaxError - 1;
  for (UINT i = 0; i < n; i++) lpszError[i] = text[static_cast<int>(i)];
  lpszError[n] = 0;
  return TRUE;
}

}  // namespace

// The base class has no message. It clears both outputs so the caller sees an empty string and
// help context 0. The FALSE result sends ReportError to its fallback text.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) lpszError[0] = 0;
  return FALSE;
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  // The table is indexed by m_cause, so each entry's position must equal the cause value it
  // describes.
  static const LPCTSTR s_causes[] = {
      _T("No error occurred on the file."),
      _T("A file operation failed."),
      _T("The file was not found."),
      _T("The file's path is not valid."),
      _T("Too many files are open."),
      _T("Access to the file was denied."),
      _T("The file is not open or not valid."),
      _T("The current folder cannot be removed."),
      _T("The folder has no room for another entry."),
      _T("The position in the file could not be set."),
      _T("The storage reported an input or output fault."),
      _T("The file is in use elsewhere."),
      _T("Part of the file is locked."),
      _T("The storage is full."),
      _T("The end of the file was reached."),
  };
  // A cause outside the table, such as -3 or 40, shows generic's text.
  int cause = m_cause >= 0 && m_cause < static_cast<int>(sizeof s_causes / sizeof s_causes[0]) ? m_cause : generic;
  CString text(s_causes[cause]);
  // A value of -1 means no OS code was recorded. Otherwise the code is appended, so error 5 gives
  // "Access to the file was denied. (error 5)".
  if (m_lOsError != -1) text.AppendFormat(_T(" (error %ld)"), m_lOsError);
  return CopyMessage(text, lpszError, nMaxError);
}

int CFileException::OsErrorToException(LONG lOsError) {
  // The cast makes the comparisons run against the unsigned ERROR_ constants. Several OS codes
  // fold into one cause, ERROR_FILE_EXISTS counts as accessDenied, and any unlisted code becomes
  // generic.
  switch (static_cast<DWORD>(lOsError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return generic;
  }
}

// The exception is thrown by pointer, so whoever catches it must call Delete.
void CFileException::ThrowOsError(LONG lOsError) { throw new CFileException(OsErrorToException(lOsError), lOsError); }

// This equals the value CreateFileW returns on failure, so a failed open leaves the object in its
// not-open state.
const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The handle is wrapped but not owned: the destructor leaves it open, though Close or Abort still
// close it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// Open fills a local exception. A heap copy is thrown because the local one ends with this
// constructor.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile() {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) throw new CFileException(e.m_cause, e.m_lOsError);
}

CFile::~CFile() {
  // Abort is used because Close can throw and a destructor must not.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();  // a destructor reports nothing
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // The cause and OS code are stored only when the caller passed pError. Every failure path
  // returns FALSE.
  auto fail = [&](int cause, LONG osError) {
    if (pError) {
      pError->m_cause = cause;
      pError->m_lOsError = osError;
    }
    return FALSE;
  };
  // An object that already holds a handle refuses a second open instead of dropping the first
  // handle.
  if (m_hFile != hFileNull) return fail(CFileException::generic, ERROR_INVALID_HANDLE);  // already open
  DWORD access;
  // The low two bits choose the access mode. A value matching none of the three modes is rejected.
  switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return fail(CFileException::generic, ERROR_INVALID_PARAMETER);
  }
  DWORD share;
  // The sharing bits are read here. Compat is treated like exclusive, so both share nothing, and
  // any other value is rejected.
  switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return fail(CFileException::generic, ERROR_INVALID_PARAMETER);
  }
  DWORD disposition = OPEN_EXISTING;
  // Without modeCreate the file must already exist. modeCreate alone truncates or creates it,
  // while adding modeNoTruncate opens an existing file untouched or creates a new one.
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileW(lpszFileName, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    // The OS code is read at once, before any other call can overwrite it.
    LONG error = static_cast<LONG>(GetLastError());
    return fail(CFileException::OsErrorToException(error), error);
  }
  m_hFile = h;
  // Only handles this object opened itself are closed by the destructor.
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

namespace {

// An operation on a file that is not open is the program's mistake: it is thrown, not run.
void RequireOpen(HANDLE h) {
  if (h == CFile::hFileNull) throw new CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE);
}

}  // namespace

UINT CFile::Read(void* lpBuf, UINT nCount) {
  RequireOpen(m_hFile);
  // A zero count returns without calling ReadFile.
  if (nCount == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &read, NULL)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()));
  // A count below nCount means the end of the file was reached; at the end, 0 is returned and
  // nothing is thrown.
  return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  RequireOpen(m_hFile);
  if (nCount == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, lpBuf, nCount, &written, NULL)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()));
  // A short write that the OS reports as a success is still treated as full storage.
  if (written < nCount) throw new CFileException(CFileException::diskFull, ERROR_DISK_FULL);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  RequireOpen(m_hFile);
  // nFrom is passed to SetFilePointer unchanged as the move method, so anything beyond end is
  // refused first.
  if (nFrom > end) throw new CFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER);
  // The last error is cleared first because INVALID_SET_FILE_POINTER alone can be a real position.
  // Only a set error marks failure.
  SetLastError(ERROR_SUCCESS);
  DWORD at = SetFilePointer(m_hFile, lOff, NULL, nFrom);
  if (at == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
    LONG error = static_cast<LONG>(GetLastError());
    throw new CFileException(CFileException::badSeek, error);
  }
  return static_cast<LONG>(at);
}

DWORD CFile::GetLength() const {
  RequireOpen(m_hFile);
  // Only the low 32 bits of the size are read.
  DWORD size = GetFileSize(m_hFile, NULL);
  if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()));
  return size;
}

DWORD CFile::GetPosition() const {
  RequireOpen(m_hFile);
  SetLastError(ERROR_SUCCESS);
  // Moving by 0 from the current spot reads the position without changing it.
  DWORD at = SetFilePointer(m_hFile, 0, NULL, FILE_CURRENT);
  if (at == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
    throw new CFileException(CFileException::badSeek, static_cast<LONG>(GetLastError()));
  return at;
}

void CFile::Flush() {
  RequireOpen(m_hFile);
  if (!FlushFileBuffers(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()));
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  HANDLE h = m_hFile;
  m_hFile = hFileNull;  // closed either way: a second Close or the destructor does nothing
  m_bCloseOnDelete = FALSE;
  // The handle is already forgotten, so a throw here still leaves the object closed.
  if (!CloseHandle(h)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()));
}

void CFile::Abort() {
  if (m_hFile == hFileNull) return;
  // CloseHandle's result is ignored, so Abort never throws; this is why the destructor uses it.
  CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
}
