// What an editor window is handed by whoever opens it: the spell checking of commit messages
// and the encrypted recovery of its drafts (each null: none; without recovery the window's
// "Encrypted Recovery" switch stays off and disabled). Their owner outlives the windows.
#pragma once

namespace Ombry {

class EditorRecoveryService;
class EditorSpelling;

struct EditorWindowServices {
    EditorSpelling* spelling = nullptr;
    EditorRecoveryService* recovery = nullptr;
};

}  // namespace Ombry
