// CRunJournalApp: the library's application object. At start-up it loads the
// translated resource library beside the library's own file, when that file
// carries the library's product version, and reads the library's strings from
// it from then on; at exit it releases it again.
#pragma once

#include "platform/detail/AppObject.h"

class CRunJournalApp : public CWinApp {
public:
    CRunJournalApp();

    // Loads RunJournalRes.dll (and SharedUiText.dll) beside the library and,
    // when the first one loads, makes it the module's resource handle.
    // Always TRUE: the library loads whether or not a translation was found.
    BOOL InitInstance() override;
    // Makes the library's own table the module's resource again and releases
    // the translated resource library; returns what the base returns.
    int ExitInstance() override;

    // The loaded translated resource library, owned; null from construction
    // until InitInstance, when none was loaded, and after ExitInstance.
    HINSTANCE m_hResourceDll;
};
