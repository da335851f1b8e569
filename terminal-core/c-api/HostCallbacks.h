// The host's callback slots and user data of one terminal, as the options set them.
#pragma once

#include "zaririrovi.h"

namespace zaririrovi {

struct HostCallbacks {
    void* userdata = nullptr;
    TesseltWriteFn write = nullptr;
    TesseltNotifyFn bell = nullptr;
    TesseltStringFn enquiry = nullptr;
    TesseltStringFn xtversion = nullptr;
    TesseltNotifyFn titleChanged = nullptr;
    TesseltSizeFn size = nullptr;
    TesseltColorSchemeFn colorScheme = nullptr;
    TesseltDeviceAttributesFn deviceAttributes = nullptr;
    TesseltNotifyFn pwdChanged = nullptr;
    TesseltClipboardWriteFn clipboardWrite = nullptr;
    TesseltDesktopNotificationFn desktopNotification = nullptr;
    TesseltProgressFn progress = nullptr;
    TesseltUnrecognizedFn unrecognized = nullptr;
    TesseltClipboardReadFn clipboardRead = nullptr;
    TesseltSynchronizedOutputFn synchronizedOutput = nullptr;
    TesseltSemanticPromptFn semanticPrompt = nullptr;
    TesseltNotifyFn fullReset = nullptr;
    TesseltAgentStatusFn agentStatus = nullptr;
    TesseltResizeRequestFn resizeRequest = nullptr;
};

}  // namespace zaririrovi
