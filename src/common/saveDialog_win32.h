// The standard save dialog, and a seam through which tests answer it.
#pragma once

#include <windows.h>

#include <string>

// Asks where to save, offering defaultName (ANSI code page) in the folder the
// dialog last showed; false when cancelled. append: the file is added to, so
// an existing one is chosen without the overwrite question.
bool saveDialogAsk(HWND owner, const char* title, const char* filter,
                   const std::string& defaultName, bool append, std::string* path);

// While set, saveDialogAsk calls this instead of showing the dialog.
using SaveDialogAnswer = bool (*)(const std::string& defaultName, std::string* path);
void saveDialogSetAnswer(SaveDialogAnswer answer);
