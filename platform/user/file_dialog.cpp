// The file-open dialog.
#include "user/dialogs.h"

namespace user {

bool FileDialogIsUp() { return false; }
bool AnswerFileDialog(const char*) { return false; }

}  // namespace user
