// Texts of harlowen-cli's terminal page: the reader's answers on the status
// line and the commands it takes, in the program's code page.
#pragma once

#include <string>

#include "netAnswers.h"
#include "tagRecord.h"

// "12:00:01 读卡器已接受呼叫": the last answer of the reader, with its time.
std::string cliAnswerText(NetAnswerKind kind, bool accepted, const TagTime& at);

// Said once at open when the system granted a smaller receive buffer than
// the link asked for: a burst of reports may then be lost before the link
// reads them. Empty when it granted what was asked.
std::string cliRecvBufferNotice(int asked, int granted);

// The commands of the page, the light modes 0..5, and that a call repeats each
// second until stop (the "help" command).
const char* cliCommandHelp();

// The same for --help and the manual page, in English.
const char* cliCommandHelpEnglish();
